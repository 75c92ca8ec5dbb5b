#pragma once

// The line rules of the intermediate program text as the compiler reads it: the block part
// starts after the line ";BLOCOS"; every later line is tokenised (compiler/zlp_tokenizer.h) and
// lines that give 0 are ignored; an operation line sets the identities every message carries.

#include <QString>
#include <QStringList>

#include <cstdint>

class TZkCipher;

// Reads lines until one that, blank-trimmed, is ";BLOCOS"; false when the text ends first.
bool ZlpSkipToBlocks(TZkCipher* file);

// The number after Prefix ("SIM-SR:" or "SIM-BK:") in Token, hexadecimal; 0 when it starts with a
// minus sign, is missing or cannot be read.
std::uint32_t ZlpReadSimId(const QString& token, const QString& prefix);

struct TZlpOperation {
    int Opcode = 0;
    std::uint32_t PageId = 0;
    std::uint32_t BlockId = 0;
};
// An operation line: first token "OP", at least four tokens (Last >= 3).
bool ZlpReadOperation(const QStringList& tokens, int last, TZlpOperation& op);

// A "PAR" or "CON" line: token 1 the name, token 2 the data-type name. A two-word type ("Int.
// Longo", "Dia semana") moves the later tokens one place on; "Int." reads as "Longint".
struct TZlpSocketLine {
    QString Name;
    QString TypeName;
    QString Node;  // the token after "NODE"
    QString Value; // the resolved variable name of a parameter, empty when none
};
bool ZlpReadSocketLine(const QStringList& tokens, int last, TZlpSocketLine& line);
