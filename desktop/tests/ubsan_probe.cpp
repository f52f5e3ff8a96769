// A sanitized program of ours with undefined behaviour in our own code: a
// member call through a pointer to an object of another dynamic type. The
// suppressions for code that is not ours must leave this report fatal.
#include <cstdio>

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
    int both() const { return value() + 1; }
};

}  // namespace

int main() {
    Electrode electrode;
    Reading* reading = reinterpret_cast<Reading*>(&electrode);
    const int answer = static_cast<Pair*>(reading)->both();
    std::printf("continued after the report: %d\n", answer);
    return 0;
}
