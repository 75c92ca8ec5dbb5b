/*
 * Checks the header of the library list file before the list is used. It reads the first six bytes
 * as a 32-bit magic number followed by a 16-bit version. The file is rejected when it cannot be
 * opened, when the magic number differs, or when the version is newer than this reader accepts;
 * the first and the last two cases show the user an error.
 */
#include "shell/collaborators.h"

#include "model/byte_io.h"
#include "model/message_boxes.h"

#include <QFile>

bool HeaderCheckingLibraryList::loadFromFile() {
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("O arquivo de lista de bibliotecas de componentes não foi encontrado!"));
        return false;
    }
    const QByteArray head = file.read(6);
    if (head.size() < 6) return false;
    ByteReader r(head);
    const std::uint32_t magic = r.u32();
    const std::uint16_t version = r.u16();
    if (magic != 0xDF218906u) {
        ShowError(QStringLiteral("O arquivo de lista de bibliotecas não é original deste editor ou está corrompido."));
        return false;
    }
    if (version > 0x0101) {
        ShowError(QStringLiteral(
            "A versão indicada no arquivo de lista de bibliotecas não é compatível com este editor."));
        return false;
    }
    return true;
}
