#pragma once

// Shared part of the fuzz targets. Each target is one file that defines the two functions
// below; this part supplies libFuzzer's entry points around them:
//
//   fuzz_<name>                       fuzzes the reader (libFuzzer flags as usual)
//   fuzz_<name> --write-seeds <dir>   writes the seed corpus into <dir> and ends
//
// Before the first input the support makes a QCoreApplication, installs a prompter that
// answers every box with its first button without showing or printing anything, and an empty
// in-memory settings store (the user's settings are never read or written).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// Collects the seeds a target writes: each one a file named after it in the seed folder.
class FuzzSeeds {
public:
    explicit FuzzSeeds(QString dir) : m_dir(std::move(dir)) {}
    void Add(const QString& name, const QByteArray& bytes);
    int Count() const { return m_count; }

private:
    QString m_dir;
    int m_count = 0;
};

// Defined by each target.
void WriteFuzzSeeds(FuzzSeeds& seeds);
void FuzzOneInput(const QByteArray& data);

// A folder that lives as long as the process (for readers that take a file name).
QString FuzzTempDir();
// Writes Bytes to the file (replacing it); false when it cannot.
bool FuzzWriteFile(const QString& path, const QByteArray& bytes);
