/*
 * Translates the stored serial settings into termios records and compares or stages them for a
 * port. BuildTermios fills a raw record from TCommSettings. It uses StandardSpeed to pick a
 * B-constant and reports a rate without one through customBaud. TermiosMismatch names the first
 * line setting on which two records disagree. TermiosSteps builds records that move a device from
 * what it holds to what was asked, one group of line bits at a time, using SameLine to skip steps
 * that change nothing.
 */
#include "link/comm_termios.h"

speed_t StandardSpeed(int baud) {
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // The table's rates with no case here (14400, 56000, 128000) reach this 0, which BuildTermios
    // takes as a custom rate.
    default: return 0;
    }
}

bool BuildTermios(const TCommSettings& settings, termios& t, int& customBaud, QString& error) {
    customBaud = 0;
    if (settings.StopBits == stpbOneHalf) {
        error = QStringLiteral("Stop bits 1+1/2 não são suportados pelas portas seriais deste sistema.");
        return false;
    }
    // Raw mode comes first because it sets CS8 and clears parity on its own, so the data bits,
    // parity and stop bits chosen below must be applied after it.
    cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= settings.ByteLength == btl7 ? CS7 : CS8;
    switch (settings.Parity) {
    case prtEven: t.c_cflag |= PARENB; break;
    case prtOdd: t.c_cflag |= PARENB | PARODD; break;
    // With CMSPAR the parity bit is fixed instead of computed, and PARODD makes it the set bit,
    // which gives mark parity.
    case prtMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case prtNone: break;
    }
    if (settings.StopBits == stpbTwo) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const int baud = BaudRate(settings.Speed);
    speed_t speed = StandardSpeed(baud);
    // Example: spd56000 gives baud 56000 and StandardSpeed returns 0, so customBaud becomes 56000
    // and the record carries B38400.
    if (speed == 0) {
        customBaud = baud;
        speed = B38400;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

QString TermiosMismatch(const termios& wanted, const termios& got) {
    if ((wanted.c_cflag & CSIZE) != (got.c_cflag & CSIZE))
        return (wanted.c_cflag & CSIZE) == CS7 ? QStringLiteral("7 bits de dados") : QStringLiteral("8 bits de dados");
    // The three parity bits are compared as one group, so a device that kept PARENB but dropped
    // CMSPAR is reported with the parity that was asked, "paridade Mark".
    const tcflag_t parity = PARENB | PARODD | CMSPAR;
    if ((wanted.c_cflag & parity) != (got.c_cflag & parity)) {
        const tcflag_t p = wanted.c_cflag & parity;
        if (p == 0) return QStringLiteral("paridade None");
        if (p == PARENB) return QStringLiteral("paridade Even");
        if (p == (PARENB | PARODD)) return QStringLiteral("paridade Odd");
        return QStringLiteral("paridade Mark");
    }
    if ((wanted.c_cflag & CSTOPB) != (got.c_cflag & CSTOPB))
        return (wanted.c_cflag & CSTOPB) ? QStringLiteral("stop bits 2") : QStringLiteral("stop bits 1");
    if (cfgetospeed(&wanted) != cfgetospeed(&got) || cfgetispeed(&wanted) != cfgetispeed(&got))
        return QStringLiteral("a velocidade");
    return QString();
}

namespace {

// Only the data bits, parity, stop bits and speed are compared, in both the CBAUD bits and the
// c_ispeed/c_ospeed fields; discipline flags are ignored.
bool SameLine(const termios& a, const termios& b) {
    const tcflag_t line = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD;
    return (a.c_cflag & line) == (b.c_cflag & line) && a.c_ispeed == b.c_ispeed && a.c_ospeed == b.c_ospeed;
}

} // namespace

std::vector<termios> TermiosSteps(const termios& current, const termios& wanted) {
    const tcflag_t parity = PARENB | PARODD | CMSPAR;
    termios step = wanted;
    const tcflag_t line = CSIZE | parity | CSTOPB | CBAUD;
    // The speed lives both in the CBAUD bits and in the c_ispeed/c_ospeed fields, so both are kept
    // from current here and both are taken from wanted in the CBAUD step.
    step.c_cflag = (wanted.c_cflag & ~line) | (current.c_cflag & line);
    step.c_ispeed = current.c_ispeed;
    step.c_ospeed = current.c_ospeed;
    std::vector<termios> steps{step};
    // Each call folds one more group of wanted bits into the running step, which keeps every group
    // added before it. Example: a device already at 8 bits asked for 8 bits yields no CSIZE step.
    const auto add = [&](tcflag_t bits) {
        step.c_cflag = (step.c_cflag & ~bits) | (wanted.c_cflag & bits);
        if (bits == CBAUD) {
            step.c_ispeed = wanted.c_ispeed;
            step.c_ospeed = wanted.c_ospeed;
        }
        if (!SameLine(step, steps.back())) steps.push_back(step);
    };
    add(CSIZE);
    add(parity);
    add(CSTOPB);
    add(CBAUD);
    return steps;
}
