// The calibration file (.cal) as the calibration window loads it: the input is the file's text,
// read for both models. What was read is written again and must read back to the same words,
// temperature and measured cells.

#include "tests/fuzz/fuzz_support.h"

#include "calibration/calibration_record.h"
#include "model/base/data_types.h"

#include <cstdlib>

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    for (const int model : {int(mdl200), int(mdl201)}) {
        TCalibCells cells = CalibCellLayout();
        for (int i = 0; i < kCalibCellCount; i += 3) CalibSetValue(cells[std::size_t(i)], 4000.5 - i);
        TCalibRecord record;
        record.Clear();
        record.SetTemperature(2700);
        TCalibFileHeader header;
        header.SerialText = QStringLiteral("12");
        header.FileName = CalibFileName(12, model);
        header.DecimalPoint = QStringLiteral(",");
        seeds.Add(CalibFileName(12, model), CalibFileText(header, model, record, cells));
    }
}

void FuzzOneInput(const QByteArray& data) {
    for (const int model : {int(mdl200), int(mdl201)}) {
        TCalibFileContents read;
        int line = 0;
        if (!CalibParseFileText(data, model, read, line)) continue;
        TCalibFileHeader header;
        header.DecimalPoint = QStringLiteral(".");
        const QByteArray again = CalibFileText(header, model, read.Record, read.Cells);
        TCalibFileContents second;
        if (!CalibParseFileText(again, model, second, line)) std::abort();
        for (int n = 1; n <= 48; ++n)
            if (second.Record.Word(n) != read.Record.Word(n)) std::abort();
        if (second.Record.Temperature() != read.Record.Temperature()) std::abort();
        for (int i = 0; i < kCalibCellCount; ++i)
            if ((second.Cells[std::size_t(i)].State == csNotMeasured) !=
                    (read.Cells[std::size_t(i)].State == csNotMeasured) &&
                (model == mdl201 || i < 24 || i >= 48))
                std::abort();
    }
}
