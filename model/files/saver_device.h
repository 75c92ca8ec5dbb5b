#pragma once

#include "platform/file_saver.h"

#include <QIODevice>

// The new file of a save as a device the writers write to as they go (no copy of the whole
// file in memory). A failed write is kept by the saver, which then refuses to commit with the
// system's reason; the writers go on to the end unaware, so that the failure is told once.
class SaverDevice : public QIODevice {
public:
    explicit SaverDevice(FileSaver& file) : m_file(file) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        m_file.write(data, size);
        return size;
    }

private:
    FileSaver& m_file;
};
