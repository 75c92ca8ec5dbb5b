/*
 * Turns the option record and the editor record into fixed-layout bytes and back, and builds the
 * default link record. Each assignPrefix first serialises the current values, then lays the stored
 * bytes over the start and parses the result. A short stored value therefore changes only the
 * fields it covers. The password is held as up to 8 bytes of ANSI text, NUL-padded.
 */
#include "shell/config_records.h"

#include "model/base/byte_io.h"
#include "model/base/text_codec.h"

#include <algorithm>

namespace {

// The record as it is now with its first bytes replaced by Bytes (at most Size of them).
QByteArray OverlayPrefix(QByteArray record, const QByteArray& bytes, qsizetype size) {
    // Extra bytes beyond size are ignored, and an empty value leaves the record as it is.
    const qsizetype n = std::min<qsizetype>(bytes.size(), size);
    record.replace(0, n, bytes.left(n));
    return record;
}

} // namespace

QByteArray TConfigParams::toBytes() const {
    // The write order matches the header's offsets: 6 flags, 8 password bytes, 6 flags, the 2-byte
    // model and 2 flags make 24 bytes.
    QByteArray out;
    ByteWriter w(out);
    w.u8(NoLanguageWarning);
    w.u8(Unused1);
    w.u8(AutoMonitor);
    w.u8(AutoStatusAfterPassword);
    w.u8(AutoSendPassword);
    w.u8(SuccessSendMessage);
    w.bytes(Password.data(), qsizetype(Password.size()));
    w.u8(NoAutoStopWarning);
    w.u8(AutoOpenRS232);
    w.u8(WarnBeforeProgram);
    w.u8(ShowInternalVars);
    w.u8(CheckNewVersion);
    w.u8(Unused19);
    w.u16(DefaultModel);
    w.u8(WarnDeviceChange);
    w.u8(ShowPreCompileProgress);
    return out;
}

void TConfigParams::assignPrefix(const QByteArray& bytes) {
    // For example, a 10-byte value replaces the six leading flags and the first four password
    // bytes; everything after keeps its current value.
    const QByteArray all = OverlayPrefix(toBytes(), bytes, Size);
    ByteReader r(all);
    NoLanguageWarning = r.u8();
    Unused1 = r.u8();
    AutoMonitor = r.u8();
    AutoStatusAfterPassword = r.u8();
    AutoSendPassword = r.u8();
    SuccessSendMessage = r.u8();
    for (auto& b : Password) b = r.u8();
    NoAutoStopWarning = r.u8();
    AutoOpenRS232 = r.u8();
    WarnBeforeProgram = r.u8();
    ShowInternalVars = r.u8();
    CheckNewVersion = r.u8();
    Unused19 = r.u8();
    DefaultModel = r.u16();
    WarnDeviceChange = r.u8();
    ShowPreCompileProgress = r.u8();
}

QString TConfigParams::password() const {
    qsizetype n = 0;
    while (n < qsizetype(Password.size()) && Password[std::size_t(n)] != 0) ++n;
    return FromAnsi(reinterpret_cast<const char*>(Password.data()), n);
}

void TConfigParams::setPassword(const QString& text) {
    QByteArray bytes = ToAnsi(text);
    // Zeroing first keeps a shorter new password from leaving the tail of the old one. Longer text
    // is cut: "abcdefghij" keeps "abcdefgh".
    Password.fill(0);
    for (qsizetype i = 0; i < bytes.size() && i < qsizetype(Password.size()); ++i)
        Password[std::size_t(i)] = std::uint8_t(bytes[i]);
    // Zeroes the converted password bytes before the buffer is released.
    bytes.fill('\0');
}

QByteArray TEditorPrefs::toBytes() const {
    // The sizes add up to 408: the 40-byte page format, 101, 1, 2, 1, 1, 129, 129 and 4.
    QByteArray out;
    ByteWriter w(out);
    PageFormat.write(w);
    w.fixedText(Author, 101);
    w.u8(Unused141);
    w.u16(Zoom);
    w.u8(GridVisible);
    w.u8(TitleBlockVisible);
    // Pads or cuts to exactly 129 bytes, so the later offsets hold whatever the length of
    // Unused146.
    w.bytes(Unused146.leftJustified(129, '\0', true));
    w.fixedText(ProjectsFolder, 129);
    w.bytes(Unused404.leftJustified(4, '\0', true));
    return out;
}

void TEditorPrefs::assignPrefix(const QByteArray& bytes) {
    const QByteArray all = OverlayPrefix(toBytes(), bytes, Size);
    ByteReader r(all);
    PageFormat.read(r);
    Author = r.fixedText(101);
    Unused141 = r.u8();
    Zoom = r.u16();
    GridVisible = r.u8();
    TitleBlockVisible = r.u8();
    Unused146 = r.bytes(129);
    ProjectsFolder = r.fixedText(129);
    Unused404 = r.bytes(4);
}

TEditorPrefs& EditorPrefs() {
    // One record for the whole program, created at the first call.
    static TEditorPrefs prefs;
    return prefs;
}

QByteArray DefaultLinkSettings() {
    // The offset comments give each field's position; the final 3 zero bytes at 173 bring the
    // record to 176 bytes.
    QByteArray out;
    ByteWriter w(out);
    w.u8(0);                                          // 0 transport: RS-232
    w.zeros(3);                                       // 1
    w.i32(500);                                       // 4 general minimum reply time
    w.i16(1);                                         // 8 RS-232 port
    w.i16(9);                                         // 10 RS-232 speed index
    w.i16(2);                                         // 12 RS-232 parity index
    w.i16(2);                                         // 14 RS-232 stop bits
    w.i32(0);                                         // 16 RS-232 minimum reply time
    w.fixedText(QStringLiteral("192.168.0.128"), 65); // 20 TCP/IP address
    w.zeros(3);                                       // 85
    w.i32(9000);                                      // 88 TCP/IP port
    w.i16(9);                                         // 92 remote serial speed index
    w.i16(2);                                         // 94 modem port
    w.i16(9);                                         // 96 modem speed index
    w.i16(2);                                         // 98 modem parity index
    w.i16(0);                                         // 100 modem stop bits index
    w.zeros(2);                                       // 102
    w.i32(0);                                         // 104 modem minimum reply time
    w.fixedText(QStringLiteral("ATE0V1"), 65);        // 108 modem initialisation
    w.zeros(3);                                       // 173
    return out;
}

// An empty record reads as 0 (RS-232), and SetLinkTransport leaves an empty record unchanged.
std::uint8_t LinkTransport(const QByteArray& settings) { return settings.isEmpty() ? 0 : std::uint8_t(settings[0]); }

void SetLinkTransport(QByteArray& settings, std::uint8_t transport) {
    if (!settings.isEmpty()) settings[0] = char(transport);
}
