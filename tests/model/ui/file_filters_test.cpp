// Every file dialog filter of the program, as the real dialog reads it: each entry lists the
// files its description names (in any case; "*.*" every file, names without an extension too)
// and no others.
#include "model/base/file_filters.h"
#include "model/ui/qt_prompter.h"
#include "platform/pump_wait.h"
#include "tests/support/shared_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The patterns a description names at its end: "Página Fonte Zlk (*.zkg;*.zkm)" -> *.zkg, *.zkm.
QStringList NamedPatterns(const QString& description) {
    static const QRegularExpression named(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = named.match(description);
    return m.hasMatch() ? m.captured(1).split(u';', Qt::SkipEmptyParts) : QStringList();
}

// The descriptions of a "description|patterns|..." filter.
QStringList Descriptions(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) out << parts[i];
    return out;
}

// What the dialog's file list shows.
QSet<QString> Listed(QFileDialog* dialog) {
    QSet<QString> names;
    const QListView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return names;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

// Runs `act` on the file dialog once it is up (it runs its own event loop).
void WhenDialogShows(std::function<void(QFileDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

class PrompterGuard {
public:
    PrompterGuard() : m_previous(InstallPrompter(std::make_unique<QtPrompter>())) {}
    ~PrompterGuard() { InstallPrompter(std::move(m_previous)); }

private:
    std::unique_ptr<Prompter> m_previous;
};

} // namespace

TEST(FileFilters, ConvertedToQtForm) {
    const struct {
        const char* pairs;
        const char* qt;
    } cases[] = {
        {"Arquivo binário (*.bin)|*.bin|Qualquer arquivo (*.*)|*.*", "Arquivo binário (*.bin);;Qualquer arquivo (*)"},
        // Several patterns in one entry are separated by blanks in Qt's form.
        {"Página Fonte Zlk (*.zkg;*.zkm)|*.zkg;*.zkm|Página Zlk (*.zkg)|*.zkg",
         "Página Fonte Zlk (*.zkg *.zkm);;Página Zlk (*.zkg)"},
        // An entry without its patterns takes the ones its description names.
        {"Arquivo Excel (*.csv)|*.csv|Qualquer arquivo (*.*)", "Arquivo Excel (*.csv);;Qualquer arquivo (*)"},
        // The patterns given win over the ones the description names.
        {"Texto (*.txt)|*.txt;*.log", "Texto (*.txt *.log)"},
        {"Delimitado por \";\" (*.csv)|*.csv", "Delimitado por \";\" (*.csv)"},
        {"Sem padrão", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DialogFilter(QString::fromUtf8(c.pairs)), QString::fromUtf8(c.qt)) << c.pairs;
}

// Each filter of the table goes through the Qt prompter's open dialog over a folder holding a
// file of every extension any filter names (lower and upper case), one of another extension and
// one without: every entry must list exactly what its description names.
TEST(FileFilters, EveryEntryListsTheFilesItNames) {
    ScopedToolkitSettings toolkit; // the file dialogs keep their last folder there
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> all;
    for (int f = 0; f < kFileFilterCount; ++f)
        for (const QString& description : Descriptions(FileFilterText(FileFilter(f))))
            for (const QString& pattern : NamedPatterns(description))
                if (pattern.startsWith(QStringLiteral("*.")) && pattern != QStringLiteral("*.*")) {
                    const QString ext = pattern.mid(2);
                    all << QStringLiteral("minusculo.") + ext << QStringLiteral("MAIUSCULO.") + ext.toUpper();
                }
    all << QStringLiteral("outro.xyz") << QStringLiteral("sem_extensao");
    for (const QString& name : all) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    PrompterGuard guard;
    for (int f = 0; f < kFileFilterCount; ++f) {
        const QString text = FileFilterText(FileFilter(f));
        SCOPED_TRACE(text.toStdString());
        const QStringList descriptions = Descriptions(text);
        bool checked = false;
        WhenDialogShows([&](QFileDialog* dialog) {
            const QStringList entries = dialog->nameFilters();
            EXPECT_NE(dialog->findChild<QListView*>(QStringLiteral("listView")), nullptr) << "not the Qt dialog";
            EXPECT_EQ(entries.size(), descriptions.size()) << entries.join(u'|').toStdString();
            for (qsizetype i = 0; i < std::min(entries.size(), descriptions.size()); ++i) {
                const QStringList named = NamedPatterns(descriptions[i]);
                EXPECT_FALSE(named.isEmpty()) << descriptions[i].toStdString();
                QSet<QString> expected;
                for (const QString& name : all) {
                    for (const QString& pattern : named) {
                        if (pattern == QStringLiteral("*.*") || name.endsWith(pattern.mid(1), Qt::CaseInsensitive))
                            expected << name;
                    }
                }
                dialog->selectNameFilter(entries[i]);
                PumpUntil([&] { return Listed(dialog) == expected; }, 3000);
                const QSet<QString> listed = Listed(dialog);
                EXPECT_EQ(listed, expected) << "entry \"" << entries[i].toStdString() << "\" lists "
                                            << QStringList(listed.begin(), listed.end()).join(u' ').toStdString();
            }
            checked = true;
            dialog->reject();
        });
        FileRequest request;
        request.directory = dir.path();
        request.filter = DialogFilter(FileFilter(f));
        CurrentPrompter().openFileName(request);
        EXPECT_TRUE(checked);
    }
}
