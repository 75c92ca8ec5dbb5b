#pragma once

#include <QString>
#include <QStringList>

// Splits one line of the intermediate program text into tokens.
//
// Blanks, control characters and ';' separate tokens outside quotes (runs count once); text
// between double or single quotes keeps blanks and ';' (the closing double quote is dropped).
// A ';' outside quotes ends the tokens: the rest of the line from it becomes a comment token.
// Tokens are cut to 40 characters and at most 240 are kept (the comment may take one slot more).
// Afterwards a token that starts with a digit and ends with H or h becomes "$" + its digits
// ("12H" -> "$12"), and a quoted character 'x' becomes its decimal code.
//
// Returns the index of the last token (the comment's when there is one); 0 for an empty line,
// a single token or a line that is only a comment. Readers ignore lines that give 0.
int AeeTokenize(const QString& line, QStringList& tokens);

constexpr int kAeeMaxTokenLength = 40;
constexpr int kAeeMaxTokens = 240;
