#pragma once
// A plugin made of named operations, so each plugin is a list of small
// functions. An operation that fails throws CommandError or returns an
// Error; either becomes the page's rejection text.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "app.hpp"

namespace quorvane::shell {

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a required argument of the invocation, with a clear message when it
// is missing or of the wrong type.
template <class T>
T required_arg(const nlohmann::json& args, const char* key) {
    if (!args.is_object() || !args.contains(key))
        throw CommandError(std::string("missing argument ") + key);
    try {
        return args.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw CommandError(std::string("invalid argument ") + key);
    }
}

template <class T>
T optional_arg(const nlohmann::json& args, const char* key, T fallback) {
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null())
        return fallback;
    return required_arg<T>(args, key);
}

class CommandTablePlugin : public Plugin {
  public:
    // Returns the answer to the invocation's arguments.
    using Operation = std::function<nlohmann::json(const nlohmann::json& args, App& app)>;
    // Answers the invocation itself: for answers that are not JSON (a file's
    // bytes) and for what belongs to the calling page (its open files).
    using Answering = std::function<void(const Invocation& invocation, App& app)>;

    explicit CommandTablePlugin(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    bool handle(Invocation& invocation, App& app) override;

  protected:
    // `on_worker`: run on the asynchronous runtime (file and network work)
    // instead of the main thread.
    void add(std::string operation, Operation run, bool on_worker = false);
    void add_answering(std::string operation, Answering run, bool on_worker = false);

  private:
    struct Entry {
        Answering run;
        bool on_worker;
    };
    std::string name_;
    std::map<std::string, Entry, std::less<>> operations_;
};

void run_operation(const CommandTablePlugin::Answering& run, const Invocation& invocation,
                   App& app);

}  // namespace quorvane::shell
