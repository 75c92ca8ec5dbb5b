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
    tokens.clear();
    const QChar* chars = line.constData();
    const qsizetype size = line.size();
    QString comment;
    bool hasComment = false;
    auto keep = [&](QString token) {
        if (tokens.size() < kAeeMaxTokens)
            tokens << (token.size() > kAeeMaxTokenLength ? token.left(kAeeMaxTokenLength) : token);
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = chars[i];
        if (c == u';') {
            comment = line.mid(i, kAeeMaxTokenLength);
            hasComment = true;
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
            keep(line.mid(start, std::min<qsizetype>(i - start, kAeeMaxTokenLength)));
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
        keep(std::move(current));
    }

    const bool hadTokens = !tokens.isEmpty();
    for (QString& t : tokens) Rewrite(t);
    if (hasComment) tokens << comment;
    if (!hadTokens) return 0;
    return int(tokens.size()) - 1;
}
