/*
 * Reads the device descriptions. The file is split into lines, blank lines and ';' lines are
 * dropped, and the rest are taken in pairs of a name line and a steps line. Each word of the steps
 * line adds the fixed codes AeeI2cStepCodes gives for its first letter. The device is stored with
 * an even number of codes and a step count of that number minus one.
 */
#include "compiler/i2c_desc.h"

#include "compiler/zlp_tokenizer.h"
#include "model/base/text_codec.h"

#include <QFile>

std::vector<std::uint16_t> AeeI2cStepCodes(QChar first) {
    switch (first.toUpper().unicode()) {
    case u'0': return {8, 2, 4};
    case u'1': return {6, 2, 4};
    case u'3': return {1000};
    case u'4': return {1001};
    case u'A': return {6, 10, 4};
    case u'C': return {2, 4};
    case u'F': return {8, 2, 6};
    case u'I': return {2, 6, 8, 4};
    case u'K': return {6, 18, 1002, 4};
    case u'R': return {6, 12, 4};
    case u'S': return {6, 20, 1002, 4};
    case u'V': return {6, 16, 1003, 4};
    case u'W': return {14, 2, 4};
    case u'Z': return {6, 22, 4};
    default: return {};
    }
}

TAeeI2cReadResult AeeParseDeviceLines(const QStringList& lines) {
    TAeeI2cReadResult result;
    // Only a ';' in the very first column marks a comment line; an indented ';' line is kept and
    // read as data.
    auto skip = [](const QString& line) { return line.trimmed().isEmpty() || line.startsWith(u';'); };
    qsizetype i = 0;
    auto next = [&](QString& line) {
        while (i < lines.size()) {
            line = lines[i++];
            if (!skip(line)) return true;
        }
        return false;
    };
    QString nameLine;
    while (next(nameLine)) {
        const QString name = nameLine.trimmed();
        if (name.size() > kI2cMaxNameLength) {
            result.Error = QStringLiteral("Arquivo I2C_DESC.TXT incorreto:") + nameLine;
            return result;
        }
        TAeeI2cDevice device;
        device.Name = name;
        QString stepsLine;
        // A name line at the end of the file with no steps line still gives a device, with no
        // codes and a step count of -1.
        if (next(stepsLine)) {
            QStringList tokens;
            const int last = AeeTokenize(stepsLine, tokens);
            if (last >= 1) {
                for (int t = 0; t <= last && t < tokens.size(); ++t) {
                    if (tokens[t].isEmpty() || tokens[t].startsWith(u';')) continue;
                    for (std::uint16_t code : AeeI2cStepCodes(tokens[t][0])) device.Codes.push_back(code);
                    // All of a word's codes are added before the check, so the error comes from
                    // whichever word first takes the total past 239. A total of exactly 239 is
                    // allowed.
                    if (int(device.Codes.size()) > kI2cMaxCodes) {
                        result.Error = QStringLiteral("Arquivo I2C_DESC.TXT com número excessivo de steps (>239).");
                        return result;
                    }
                }
            }
        }
        // An odd count is padded with a 6. The word 'C' alone gives {2, 4}, step count 1. 'C' then
        // '3' gives {2, 4, 1000}, padded to {2, 4, 1000, 6}, step count 3.
        if (device.Codes.size() % 2) device.Codes.push_back(6);
        device.StepCount = int(device.Codes.size()) - 1;
        // Once 32 devices are stored, each further device replaces the 32nd, so the last device in
        // the file is the one kept there.
        if (int(result.Devices.size()) < kI2cMaxDevices)
            result.Devices.push_back(std::move(device));
        else
            result.Devices.back() = std::move(device);
    }
    result.Ok = true;
    return result;
}

TAeeI2cReadResult AeeReadDeviceFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TAeeI2cReadResult result;
        result.Error = QStringLiteral("Arquivo I2C_DESC.TXT não encontrado.");
        return result;
    }
    // Lines end with CR LF or LF; the file is 8-bit text.
    const QString text = FromAnsi(file.readAll());
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return AeeParseDeviceLines(lines);
}
