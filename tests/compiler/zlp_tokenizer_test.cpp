#include "compiler/zlp_tokenizer.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
