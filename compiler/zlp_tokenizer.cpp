#include "compiler/zlp_tokenizer.h"

#include "model/base/text_codec.h"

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
    QString current;
    bool inToken = false;
    QChar quote; // the open quote, or null
    auto finish = [&] {
        if (inToken && tokens.size() < kAeeMaxTokens) tokens << current.left(kAeeMaxTokenLength);
        current.clear();
        inToken = false;
    };

    QString comment;
    bool hasComment = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote) {
                if (quote == u'\'') current += c; // a single-quoted text keeps its quotes
                quote = QChar();
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            inToken = true;
            current += c;
            continue;
        }
        if (c == u';') {
            finish();
            comment = line.mid(i, kAeeMaxTokenLength);
            hasComment = true;
            break;
        }
        if (IsSeparator(c)) {
            finish();
            continue;
        }
        current += c;
        inToken = true;
    }
    finish();

    const bool hadTokens = !tokens.isEmpty();
    for (QString& t : tokens) Rewrite(t);
    if (hasComment) tokens << comment;
    if (!hadTokens) return 0;
    return int(tokens.size()) - 1;
}
