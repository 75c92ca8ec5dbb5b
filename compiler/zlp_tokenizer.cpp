#include "compiler/zlp_tokenizer.h"

#include "model/base/text_codec.h"

#include <algorithm>

namespace {

bool IsSeparator(QChar c) { return c.unicode() <= 0x20 || c == u';'; }

void Rewrite(QString& token) {
    if (token.size() >= 2 && token[0].isDigit() && (token.back() == u'H' || token.back() == u'h')) {
        token = u'$' + token.chopped(1);
    } else if (token.size() == 3 && token[0] == u'\'' && token[2] == u'\'') {
        token = QString::number(static_cast<unsigned char>(ToAnsiChar(token[1])));
    }
}

} // namespace

int AeeTokenize(const QString& line, QStringList& tokens) {
    // The strings already in the list are written over (a string of its own keeps its room),
    // so that a line's tokens seldom allocate; the list is cut to the count at the end.
    qsizetype count = 0;
    const QChar* chars = line.constData();
    const qsizetype size = line.size();
    qsizetype commentAt = -1;
    auto keepPiece = [&](const QChar* text, qsizetype length) {
        if (count >= kAeeMaxTokens) return;
        length = std::min<qsizetype>(length, kAeeMaxTokenLength);
        if (count < tokens.size())
            tokens[count].setUnicode(text, length);
        else
            tokens.append(QString(text, length));
        ++count;
    };
    auto keep = [&](const QString& token) { keepPiece(token.constData(), token.size()); };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = chars[i];
        if (c == u';') {
            commentAt = i;
            break;
        }
        if (IsSeparator(c)) {
            ++i;
            continue;
        }
        // A token: a plain run is taken in one piece; from its first quote on it is built
        // character by character (quoted text keeps blanks and ';').
        const qsizetype start = i;
        while (i < size && !IsSeparator(chars[i]) && chars[i] != u'"' && chars[i] != u'\'') ++i;
        if (i == size || (chars[i] != u'"' && chars[i] != u'\'')) {
            keepPiece(chars + start, i - start);
            continue;
        }
        QString current = line.mid(start, i - start);
        QChar quote; // the open quote, or null
        for (; i < size; ++i) {
            const QChar q = chars[i];
            if (!quote.isNull()) {
                if (q == quote) {
                    if (quote == u'\'') current += q; // a single-quoted text keeps its quotes
                    quote = QChar();
                } else {
                    current += q;
                }
                continue;
            }
            if (q == u'"' || q == u'\'') {
                quote = q;
                current += q;
                continue;
            }
            if (IsSeparator(q)) break; // a ';' is seen again by the outer loop
            current += q;
        }
        keep(current);
    }

    const bool hadTokens = count > 0;
    for (qsizetype k = 0; k < count; ++k) Rewrite(tokens[k]);
    if (commentAt >= 0) {
        // The comment may take the slot after the last one kept.
        const qsizetype length = std::min<qsizetype>(size - commentAt, kAeeMaxTokenLength);
        if (count < tokens.size())
            tokens[count].setUnicode(chars + commentAt, length);
        else
            tokens.append(QString(chars + commentAt, length));
        ++count;
    }
    tokens.resize(count);
    if (!hadTokens) return 0;
    return int(count) - 1;
}
