#include "engine/files/OptionFile.h"

#include "engine/Engine.h"

namespace torv {

void ReadOpts(Engine& e) {
    ReadWrite& io = e.io;
    Options& o = e.opts;
    // On the keystrokes of a command file the options end with the keystrokes: going on at the
    // console would wait for a colon that a run without keyboard never gets.
    const bool keys = io.INFROMTTY;
    const bool wasOnlyBuffer = io.KeysOnlyFromBuffer;
    io.KeysOnlyFromBuffer = keys;
    struct Restore {
        ReadWrite& io;
        bool v;
        ~Restore() { io.KeysOnlyFromBuffer = v; }
    } restore{io, wasOnlyBuffer};
    uint32_t* numbers[4] = {&io.ZL, &o.MXD, &o.STAT, &o.TOKS};
    char ch = ' ';
    for (uint32_t* field : numbers) {
        if (ch == ':') break; // the numbers end early; the letters follow the colon
        uint32_t n = 0;
        bool ok = false;
        io.READCARD(n, ch, ok);
        if (ok) *field = n;
    }
    // Up to and including the first colon; the number reader may already have taken it.
    while (ch != ':') {
        if (ch == NUL && (!io.Done || keys)) {
            // No colon before the end of the file: the flags keep their defaults.
            const uint32_t zl = io.ZL, mxd = o.MXD, stat = o.STAT, toks = o.TOKS;
            o.SetDefaults();
            io.ZL = zl;
            o.MXD = mxd;
            o.STAT = stat;
            o.TOKS = toks;
            return;
        }
        io.READ(ch);
    }
    io.READ(o.TOKTYP);
    io.READ(o.FMOD);
    io.READ(o.format);
    for (int i = 0; i < Options::FlagCount; ++i) {
        io.READ(ch);
        *o.FlagField(i) = ch == 'T';
    }
}

void ReSetOptions(Engine& e) {
    if (!e.opts.IgnoreOptsFile && e.io.OPENOPTS()) {
        e.opts.SymRed = e.opts.StubRed = e.opts.Finkel = false;
        ReadOpts(e);
        e.io.CLOSEIO(true, false);
        return;
    }
    e.opts.SetDefaults();
    e.io.ZL = 80;
}

} // namespace torv
