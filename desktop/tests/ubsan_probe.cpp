// A sanitized program of ours with undefined behaviour in our own code: a
// member call through a pointer to an object of another dynamic type, made
// directly or, as the argument says, through the standard library's callers
// (std::function, std::invoke, std::mem_fn), whose code lies in the system's
// headers. The suppressions for code that is not ours must leave each of
// these reports fatal.
#include <cstdio>
#include <functional>
#include <string_view>

namespace {

struct Reading {
    virtual ~Reading() = default;
    virtual int value() const { return 1; }
};

struct Electrode {
    virtual ~Electrode() = default;
    virtual int channel() const { return 2; }
};

struct Pair : Reading {
    int value() const override { return 3; }
    // Touches nothing of the object: the call itself is the only place the
    // wrong type can be seen.
    int kind() const { return 4; }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string_view how = argc > 1 ? argv[1] : "directly";
    Electrode electrode;
    // Unchecked on the way: the call is the first place that meets the object.
    const Pair* pair = reinterpret_cast<const Pair*>(&electrode);
    int answer = 0;
    if (how == "directly") {
        answer = pair->kind();
    } else if (how == "std::function") {
        const std::function<int(const Pair*)> kind = &Pair::kind;
        answer = kind(pair);
    } else if (how == "std::invoke") {
        answer = std::invoke(&Pair::kind, pair);
    } else if (how == "std::mem_fn") {
        answer = std::mem_fn(&Pair::kind)(pair);
    } else {
        std::fprintf(stderr, "unknown way of calling: %s\n", argv[1]);
        return 2;
    }
    std::printf("continued after the report: %d\n", answer);
    return 0;
}
