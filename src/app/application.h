// The GTK application object under Journal: single instance with the id
// "app.dayleaf.Dayleaf", handling its command line itself. A second start
// hands its command line to the running instance and ends with the status
// that instance answers (0).
#pragma once

#include <functional>

typedef struct _GtkApplication GtkApplication;

namespace dayleaf {

class Application {
  public:
    static constexpr char ID[] = "app.dayleaf.Dayleaf";

    struct Handlers {
        // After the toolkit's own start-up, once, in the primary instance.
        std::function<void()> startup;
        std::function<void()> activate;
        // The primary instance's answer to a command line (its exit status).
        std::function<int()> command_line;
    };

    // Whether a running process owns the application id on the session bus,
    // so that a start now would only hand its command line over. Asked
    // before the toolkit starts; false when there is no session bus.
    static bool runs_elsewhere();

    explicit Application(Handlers handlers);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the main loop until quit() or until no window is left; returns the
    // exit status. The arguments were parsed before (only the program name is
    // handed to the toolkit, so it interprets none of them).
    int run(int argc, char** argv);
    void activate();
    void quit();
    GtkApplication* gtk() const { return app_; }

  private:
    GtkApplication* app_;
    Handlers handlers_;
};

}  // namespace dayleaf
