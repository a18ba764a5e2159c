// Output lines of a conversion, kept one after another in texts, each line
// followed by a line feed, with where each one ends.
//
// A document has hundreds of thousands of short output lines; as strings of
// their own each cost an allocation, a copy into the finished text and a
// release. Here a line is appended in place, a block's lines join their
// enclosing block's in one copy, and the finished document is mostly these
// texts themselves. A large block's text is taken over whole instead of
// copied, so that lines nested many blocks deep are not copied once for each
// block around them.
//
// A line may hold line feeds of its own (a tag with several lines): the texts
// then hold more lines than size(), which the final pass reads as lines of
// their own anyway; for_each_line() and lines() give back the lines as they
// were added.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dayleaf::quillmark {

class Lines {
  public:
    void push_back(std::string_view line) {
        Chunk& c = open_chunk();
        c.text.append(line);
        c.ends.push_back(c.text.size());
        c.text.push_back('\n');
        ++size_;
        bytes_ += line.size() + 1;
    }
    // A long line is taken over rather than copied.
    void push_back(std::string&& line) {
        if (line.size() < kTakeOver) {
            push_back(std::string_view(line));
            return;
        }
        ++size_;
        bytes_ += line.size() + 1;
        Chunk& c = chunks_.emplace_back();
        c.ends.push_back(line.size());
        c.text = std::move(line);
        c.text.push_back('\n');
        open_ = false;
    }
    void push_back(const std::string& line) { push_back(std::string_view(line)); }
    // A line built in place: build(text) appends the line's bytes (without
    // a line feed) to the end of `text`, and changes nothing before it.
    template <class Build>
    void push_back_built(Build&& build) {
        Chunk& c = open_chunk();
        const std::size_t start = c.text.size();
        build(c.text);
        c.ends.push_back(c.text.size());
        c.text.push_back('\n');
        ++size_;
        bytes_ += c.text.size() - start;
    }
    void push_back(const char* line) { push_back(std::string_view(line)); }
    // An empty line.
    void emplace_back() { push_back(std::string_view()); }
    // Every line of `other`, after these; `other` is left empty, with the
    // room of its first text (see clear()).
    void append(Lines&& other) {
        for (Chunk& c : other.chunks_) {
            if (c.text.size() >= kTakeOver) {
                chunks_.push_back(std::move(c));
                open_ = false;
                continue;
            }
            Chunk& mine = open_chunk();
            const std::size_t base = mine.text.size();
            mine.text.append(c.text);
            const std::size_t first = mine.ends.size();
            mine.ends.insert(mine.ends.end(), c.ends.begin(), c.ends.end());
            for (std::size_t i = first; i < mine.ends.size(); ++i)
                mine.ends[i] += base;
        }
        size_ += other.size_;
        bytes_ += other.bytes_;
        other.clear();
    }
    // No lines; the room of the first text is kept.
    void clear() {
        if (chunks_.size() > 1)
            chunks_.resize(1);
        if (!chunks_.empty()) {
            chunks_[0].text.clear();
            chunks_[0].ends.clear();
        }
        open_ = !chunks_.empty();
        size_ = 0;
        bytes_ = 0;
    }
    // Room for `lines` more lines of `bytes` more bytes in all.
    void reserve(std::size_t lines, std::size_t bytes) {
        Chunk& c = open_chunk();
        c.ends.reserve(c.ends.size() + lines);
        c.text.reserve(c.text.size() + bytes);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The bytes of all texts.
    std::size_t bytes() const { return bytes_; }
    // The room of the first text, which clear() keeps.
    std::size_t room() const { return chunks_.empty() ? 0 : chunks_[0].text.capacity(); }

    // f(text) for each text in order: lines, each followed by a line feed.
    template <class F>
    void for_each_text(F&& f) {
        for (Chunk& c : chunks_) {
            if (!c.text.empty())
                f(c.text);
        }
    }
    // f(line) for each line as it was added.
    template <class F>
    void for_each_line(F&& f) const {
        for (const Chunk& c : chunks_) {
            std::size_t start = 0;
            for (std::size_t end : c.ends) {
                f(std::string_view(c.text).substr(start, end - start));
                start = end + 1;
            }
        }
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        out.reserve(size());
        for_each_line([&out](std::string_view line) { out.emplace_back(line); });
        return out;
    }

  private:
    // Texts of at least this size are taken over rather than copied.
    static constexpr std::size_t kTakeOver = 4096;

    struct Chunk {
        std::string text;
        std::vector<std::size_t> ends;  // where each line's line feed is
    };
    Chunk& open_chunk() {
        if (!open_) {
            chunks_.emplace_back();
            open_ = true;
        }
        return chunks_.back();
    }

    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
    // Whether the last text takes more lines (one taken over does not, so
    // that it is not copied as it grows).
    bool open_ = false;
};

}  // namespace dayleaf::quillmark
