#pragma once
// One command invoked by the page, with the channel its answer goes back on.
// The answer may be given from any thread, exactly once.
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace quorvane::shell {

class Responder {
  public:
    // `deliver(ok, payload)`: payload is the result as JSON, or the error text.
    using Deliver = std::function<void(bool ok, nlohmann::json payload)>;
    // `deliver_text(json_text)`: a result already written as JSON text, to be
    // passed on exactly as it stands.
    using DeliverText = std::function<void(std::string json_text)>;
    explicit Responder(Deliver deliver, DeliverText deliver_text = {})
        : deliver_(std::move(deliver)), deliver_text_(std::move(deliver_text)) {}
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    // A command that forgets to answer must not leave the page's promise hanging.
    ~Responder() {
        if (!answered_.exchange(true))
            deliver_(false, "command ended without an answer");
    }

    void resolve(nlohmann::json value) {
        if (!answered_.exchange(true))
            deliver_(true, std::move(value));
    }
    // A result whose text has number forms of its own; a receiver that takes
    // only JSON values gets it parsed.
    void resolve_text(std::string json_text) {
        if (answered_.exchange(true))
            return;
        if (deliver_text_) {
            deliver_text_(std::move(json_text));
        } else {
            deliver_(true, nlohmann::json::parse(json_text));
        }
    }
    void reject(std::string message) {
        if (!answered_.exchange(true))
            deliver_(false, std::move(message));
    }

  private:
    Deliver deliver_;
    DeliverText deliver_text_;
    std::atomic<bool> answered_{false};
};

struct Invocation {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window;
    std::shared_ptr<Responder> responder;

    void resolve(nlohmann::json value) const { responder->resolve(std::move(value)); }
    void resolve_text(std::string json_text) const {
        responder->resolve_text(std::move(json_text));
    }
    void reject(std::string message) const { responder->reject(std::move(message)); }
};

}  // namespace quorvane::shell
