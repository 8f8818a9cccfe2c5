#pragma once

// What the capture benchmarks share: a sample log read whole, and a raw
// pseudo-terminal that plays the board, its port named for a CaptureSession.

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace velk::bench {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The board's end of a raw pseudo-terminal and the name of the port end. The port
// end is closed here: the session opens it by name, as it opens a real port.
struct PtyPort {
    int master = -1;
    QString port;
};

inline bool OpenPtyPort(PtyPort& pty) {
    int slave = -1;
    if (openpty(&pty.master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return false;
    }
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
    pty.port = QString::fromLocal8Bit(ttyname(slave));
    ::close(slave);
    return true;
}

}  // namespace velk::bench
