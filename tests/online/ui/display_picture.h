#pragma once

// A small picture for the HMI display tests, and the controller's display memory that holds it
// (8 pages of 128 column bytes, bit b of a column byte is row 8 x page + b).

#include "online/drawn_elements.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

inline QImage DisplayPicture() {
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont f = CplElementFont(false, true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(0, 4, 128, 18), Qt::AlignCenter, QStringLiteral("Temperatura"));
    p.drawText(QRect(0, 24, 128, 18), Qt::AlignCenter, QStringLiteral("23.5 C"));
    p.drawRect(2, 46, 123, 14);
    p.fillRect(4, 48, 80, 11, Qt::white);
    return picture;
}

inline std::vector<std::uint8_t> DisplayMemory(const QImage& picture) {
    std::vector<std::uint8_t> bytes(1024, 0);
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 128; ++column)
            if (qGray(picture.pixel(column, row)) > 127) bytes[std::size_t(row / 8 * 128 + column)] |= 1u << (row % 8);
    return bytes;
}
