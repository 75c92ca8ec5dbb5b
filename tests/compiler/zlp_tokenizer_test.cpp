/*
 * Checks AeeTokenize, which fills a string list from a line and returns the index of its last
 * token, or 0 when there are none. It runs a table of fixed lines, the caps on token length and
 * token count, and 20000 pseudo-random lines. Each random line is compared with a reference
 * splitter that applies the rules one character at a time: quotes, ';' comments, separators up to
 * 0x20, the trailing-H hex form and single-quoted characters. A line where the two disagree shows
 * where the tokenizer's faster handling of plain runs departs from the rules.
 */
#include "compiler/zlp_tokenizer.h"
#include "model/base/text_codec.h"

#include <gtest/gtest.h>

namespace {

// "SOLO" and "" both return 0, so the count must come from the list. A ';' starts a comment kept
// whole as the last token. "12H" becomes "$12", but "AH" is untouched because it does not start
// with a digit. 'A' becomes its code 65 while 'AB' stays quoted. A double-quoted token loses its
// closing quote and keeps its blanks and ';'.
TEST(AeeTokenize, Table) {
    struct Case {
        QString line;
        int result;
        QStringList tokens;
    };
    const std::vector<Case> cases = {
        {"", 0, {}},
        {"   \t ", 0, {}},
        {"SOLO", 0, {"SOLO"}},
        {"; only a comment", 0, {"; only a comment"}},
        {"OP \t46 \tSIM-SR:0000001A \t SIM-BK:000000FF \t;Bloco 1",
         4,
         {"OP", "46", "SIM-SR:0000001A", "SIM-BK:000000FF", ";Bloco 1"}},
        {"PAR \tK1              \tInt. Longo \tNODE \t0012 \t", 5, {"PAR", "K1", "Int.", "Longo", "NODE", "0012"}},
        {"ESP \t3 \t\"a b;c\" x", 3, {"ESP", "3", "\"a b;c", "x"}},
        {"LUT \tX \t12H", 2, {"LUT", "X", "$12"}},
        {"LUT \tX \t0ffh AH", 3, {"LUT", "X", "$0ff", "AH"}},
        {"C1R1= 'A' 'AB' ' '", 3, {"C1R1=", "65", "'AB'", "32"}},
        {"A;B", 1, {"A", ";B"}},
        {"A  ;", 1, {"A", ";"}},
    };
    for (const Case& c : cases) {
        QStringList tokens;
        EXPECT_EQ(AeeTokenize(c.line, tokens), c.result) << c.line.toStdString();
        EXPECT_EQ(tokens, c.tokens) << c.line.toStdString();
    }
}

// Tokens are cut to 40 characters. Three hundred numbers stop at 240 tokens (last index 239), but
// a comment is still appended past that cap, making last index 240 and itself cut to 40
// characters.
TEST(AeeTokenize, LongTokensAndLines) {
    QStringList tokens;
    const QString long45(45, u'x');
    AeeTokenize("A " + long45, tokens);
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[1], QString(40, u'x'));

    QStringList many;
    for (int i = 0; i < 300; ++i) many << QString::number(i);
    EXPECT_EQ(AeeTokenize(many.join(u' '), tokens), 239);
    EXPECT_EQ(tokens.size(), 240);
    EXPECT_EQ(tokens.back(), "239");

    const QString comment = ";" + QString(60, u'c');
    EXPECT_EQ(AeeTokenize(many.join(u' ') + comment, tokens), 240);
    EXPECT_EQ(tokens.back(), comment.left(40));
}

// The splitting rules character by character, as plainly as they read: the tokenizer, which
// takes plain runs in one piece, must agree with it on any line.
int SplitOneCharAtATime(const QString& line, QStringList& tokens) {
    tokens.clear();
    QString current, comment;
    bool inToken = false, hasComment = false;
    QChar quote;
    auto finish = [&] {
        // Tokens past kAeeMaxTokens are dropped, and each kept token is cut to kAeeMaxTokenLength.
        if (inToken && tokens.size() < kAeeMaxTokens) tokens << current.left(kAeeMaxTokenLength);
        current.clear();
        inToken = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes everything goes into the token, blanks and ';' included. A closing single
        // quote is kept, so 'A' stays three characters for the conversion below, while a closing
        // double quote is dropped. An unclosed quote runs to the end of the line.
        if (!quote.isNull()) {
            if (c == quote) {
                if (quote == u'\'') current += c;
                quote = QChar();
            } else {
                current += c;
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            inToken = true;
            current += c;
        } else if (c == u';') {
            finish();
            // The comment keeps its ';' and is cut to the token length; nothing after it is split.
            comment = line.mid(i, kAeeMaxTokenLength);
            hasComment = true;
            break;
        } else if (c.unicode() <= 0x20) {
            finish();
        } else {
            current += c;
            inToken = true;
        }
    }
    finish();
    // This is taken before the comment is appended, so a line holding only a comment returns 0,
    // like an empty line.
    const bool hadTokens = !tokens.isEmpty();
    for (QString& t : tokens) {
        // The conversions apply to tokens only, never to the comment. The hex rule needs at least
        // two characters and a leading digit, so "0ffh" becomes "$0ff".
        if (t.size() >= 2 && t[0].isDigit() && (t.back() == u'H' || t.back() == u'h'))
            t = u'$' + t.chopped(1);
        else if (t.size() == 3 && t[0] == u'\'' && t[2] == u'\'')
            t = QString::number(static_cast<unsigned char>(ToAnsiChar(t[1])));
    }
    if (hasComment) tokens << comment;
    return hadTokens ? int(tokens.size()) - 1 : 0;
}

TEST(AeeTokenize, AgreesWithTheRulesOnRandomLines) {
    // The alphabet holds the characters each rule reacts to: digits with H and h, both quotes,
    // ';', blank, tab, a control code and ç beyond ASCII.
    const QString alphabet = QStringLiteral("aZ19Hh \t;\"'x\x01ç");
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing line comes back on every
    // run.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    QStringList got, want;
    for (int n = 0; n < 20000; ++n) {
        QString line;
        const int length = int(next() % 70);
        for (int i = 0; i < length; ++i) line += alphabet[qsizetype(next() % alphabet.size())];
        // Every fiftieth line gets a 45-character run and then a quote opening a 50-character run,
        // which hits the length cap outside and inside quotes.
        if (n % 50 == 0) line += QString(45, u'k') + QStringLiteral(" '") + QString(50, u'q');
        const int last = AeeTokenize(line, got);
        ASSERT_EQ(last, SplitOneCharAtATime(line, want)) << line.toStdString();
        ASSERT_EQ(got, want) << line.toStdString();
    }
}

} // namespace
