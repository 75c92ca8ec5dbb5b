#include "model/base/file_filters.h"

#include <QRegularExpression>
#include <QStringList>

QString FileFilterText(FileFilter filter) {
    switch (filter) {
    case FileFilter::Project: return QStringLiteral("Projeto Zlk (*.zkp)|*.zkp|Todos os arquivos (*.*)|*.*");
    case FileFilter::SourcePage:
        return QStringLiteral(
            "Página Fonte Zlk (*.zkg;*.zkm)|*.zkg;*.zkm|Página Zlk (*.zkg)|*.zkg|Página Macro "
            "(*.zkm)|*.zkm|Todos os arquivos (*.*)|*.*");
    case FileFilter::AddPage: return QStringLiteral("Página Fonte Zlk (*.zkg)|*.zkg|Todos os arquivos (*.*)|*.*");
    case FileFilter::Program: return QStringLiteral("Arquivo pré-compilado Zlk (*.zlp)|*.zlp|Todos os arquivos (*.*)|*.*");
    case FileFilter::Page: return QStringLiteral("Página Zlk (*.zkg)|*.zkg|Todos os arquivos (*.*)|*.*");
    case FileFilter::MacroPage: return QStringLiteral("Página Macro (*.zkm)|*.zkm|Todos os arquivos (*.*)|*.*");
    case FileFilter::Macro: return QStringLiteral("Macro (*.dmb)|*.dmb|Todos os arquivos (*.*)|*.*");
    case FileFilter::Library: return QStringLiteral("Biblioteca Zlk (*.dlx)|*.dlx|Todos os arquivos (*.*)|*.*");
    case FileFilter::TableData:
        return QStringLiteral("Delimitado por \";\" (*.csv)|*.csv|Arquivo Texto (*.txt)|*.txt|Todos os arquivos (*.*)|*.*");
    case FileFilter::JpegImage: return QStringLiteral("Imagem JPEG (*.jpg)|*.jpg");
    case FileFilter::BitmapImage: return QStringLiteral("Imagem Bitmap (*.bmp)|*.bmp");
    case FileFilter::PdfDocument: return QStringLiteral("Documento PDF (*.pdf)|*.pdf");
    case FileFilter::CompilerMessages: return QStringLiteral("Texto (*.txt)|*.txt|Todos arquivos (*.*)|*.*");
    case FileFilter::Layout: return QStringLiteral("Arquivo Layout (*.zlg)|*.zlg");
    case FileFilter::LayoutSaveAs: return QStringLiteral("Arquivo Layout (*.zlg)|*.zlg|Qualquer arquivo (*.*)|*.*");
    case FileFilter::RecordingData: return QStringLiteral("Arquivos de dados (*.csv)|*.csv|Todos os arquivos (*.*)|*.*");
    // The third entry names its patterns only in its description.
    case FileFilter::MemoryCardData:
        return QStringLiteral("Arquivo Excel (*.csv)|*.csv|Arquivo texto (*.txt)|*.txt|Qualquer arquivo (*.*)");
    case FileFilter::Rs232Buffer: return QStringLiteral("Arquivo texto (*.txt)|*.txt|Qualquer arquivo (*.*)|*.*");
    case FileFilter::ConsoleLog: return QStringLiteral("Arquivo texto (*.txt)|*.txt|Todos arquivos (*.*)|*.*");
    case FileFilter::FlashBinary: return QStringLiteral("Arquivo binário (*.bin)|*.bin|Qualquer arquivo (*.*)|*.*");
    case FileFilter::Calibration: return QStringLiteral("Arquivo de calibração (*.cal)|*.cal|Todos os arquivos (*.*)|*.*");
    }
    return {};
}

QString DialogFilter(const QString& pairs) {
    // The pattern list a description names at its end: "Página Zlk (*.zkg)".
    static const QRegularExpression named(QStringLiteral("\\s*\\(([^()]*\\*[^()]*)\\)\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    const QStringList parts = pairs.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (const QRegularExpressionMatch m = named.match(description); m.hasMatch()) {
            if (patterns.trimmed().isEmpty()) patterns = m.captured(1);
            description.truncate(m.capturedStart());
        }
        QStringList list;
        for (QString p : patterns.split(separators, Qt::SkipEmptyParts)) {
            if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
            if (!list.contains(p)) list << p;
        }
        if (list.isEmpty()) continue; // an entry that names no files
        const QString shown = QLatin1Char('(') + list.join(QLatin1Char(' ')) + QLatin1Char(')');
        entries << (description.isEmpty() ? shown : description + QLatin1Char(' ') + shown);
    }
    return entries.join(QStringLiteral(";;"));
}

QString DialogFilter(FileFilter filter) { return DialogFilter(FileFilterText(filter)); }
