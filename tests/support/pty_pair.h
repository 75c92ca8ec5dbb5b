#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

// A pseudo-terminal pair for serial tests: the test holds the master, the code under test opens
// the slave by its path. The pair also keeps a slave descriptor of its own, so the master never
// sees a hang-up while the code under test closes and reopens the port.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    int master() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Writes all the bytes to the master (blocking); false on an error.
    bool write(const QByteArray& bytes);
    // Reads from the master until `count` bytes came or `timeoutMs` of real time passed.
    QByteArray read(int count, int timeoutMs);
    // The line settings of the pair, as the slave's side last set them.
    termios settings() const;

private:
    int m_master = -1;
    int m_slaveKeep = -1;
    QString m_slavePath;
};
