#pragma once
// One command invoked by the page, with the channel its answer goes back on.
// The answer may be given from any thread, exactly once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sealed_file.hpp"

namespace quorvane::shell {

// How an answer made of a file's bytes reaches the page: as bytes, or as text
// the shell has already checked to be UTF-8 (wide text has letters beyond
// Latin-1, which the page's engine holds in UTF-16).
enum class PayloadKind { Bytes, Text, WideText };

class Responder {
  public:
    // `deliver(ok, payload)`: payload is the result as JSON, or the error text.
    using Deliver = std::function<void(bool ok, nlohmann::json payload)>;
    // `deliver_text(json_text)`: a result already written as JSON text, to be
    // passed on exactly as it stands.
    using DeliverText = std::function<void(std::string json_text)>;
    // `deliver_payload(file, kind)`: a file's contents, handed over whole
    // rather than written out as JSON.
    using DeliverPayload = std::function<void(SealedFile file, PayloadKind kind)>;
    explicit Responder(Deliver deliver, DeliverText deliver_text = {},
                       DeliverPayload deliver_payload = {})
        : deliver_(std::move(deliver)),
          deliver_text_(std::move(deliver_text)),
          deliver_payload_(std::move(deliver_payload)) {}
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
    // A receiver that takes only JSON values gets text as a string and bytes
    // as a binary value.
    void resolve_payload(SealedFile file, PayloadKind kind) {
        if (answered_.exchange(true))
            return;
        if (deliver_payload_) {
            deliver_payload_(std::move(file), kind);
            return;
        }
        auto contents = file.contents();
        if (!contents) {
            deliver_(false, "failed to read the file again");
            return;
        }
        std::string bytes = std::move(*contents);
        if (kind != PayloadKind::Bytes) {
            deliver_(true, nlohmann::json(std::move(bytes)));
        } else {
            deliver_(true,
                     nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        }
    }
    void reject(std::string message) {
        if (!answered_.exchange(true))
            deliver_(false, std::move(message));
    }

  private:
    Deliver deliver_;
    DeliverText deliver_text_;
    DeliverPayload deliver_payload_;
    std::atomic<bool> answered_{false};
};

struct Invocation {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window;
    std::shared_ptr<Responder> responder;
    // The page load the invocation came from; the application stamps it on
    // arrival, so what a page opened goes when the page goes.
    std::uint64_t page = 0;

    void resolve(nlohmann::json value) const { responder->resolve(std::move(value)); }
    void resolve_text(std::string json_text) const {
        responder->resolve_text(std::move(json_text));
    }
    void resolve_payload(SealedFile file, PayloadKind kind) const {
        responder->resolve_payload(std::move(file), kind);
    }
    void reject(std::string message) const { responder->reject(std::move(message)); }
};

}  // namespace quorvane::shell
