// Whole documents: tests/fixtures/quillmark/NAME.qm converted for each target
// that has an expected file NAME.html, NAME.tex or NAME.txt (headers off; a
// name that begins with "toc" turns the table of contents on).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "unit/quillmark/support.h"

namespace dayleaf::quillmark::test {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Fixtures, WholeDocuments) {
    fs::path dir = fs::path(DAYLEAF_FIXTURES) / "quillmark";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".qm")
            continue;
        std::string input = read(entry.path());
        if (!input.empty() && input.back() == '\n')
            input.pop_back();
        for (const char* target : {"html", "tex", "txt"}) {
            fs::path expected = entry.path();
            expected.replace_extension(target);
            if (!fs::exists(expected))
                continue;
            Settings s = settings(target);
            s.set("headers", 0L);
            if (entry.path().stem().string().rfind("toc", 0) == 0)
                s.set("toc", 1L);
            EXPECT_EQ(document(s, input) + "\n", read(expected)) << expected;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace dayleaf::quillmark::test
