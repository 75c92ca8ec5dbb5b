/*
 * Implements the project model behind the project tree: the .zkp file, Pages (stored relative
 * paths) and Shown (those whose files exist), and the new, open, save, close and page operations.
 * Opening runs ReadProjectFile, then LoadProject, which drops duplicate names and calls BuildTree;
 * each change to Pages sets Modified and reaches the tree through OnTreeChanged. Dialogs and the
 * main window are reached only through the On hooks, and Loading lets BuildTree work before
 * ProjectOpen is set.
 */
#include "shell/project_sources.h"

#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "platform/file_saver.h"
#include "platform/program_folder.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kSaveFilter = DialogFilter(FileFilter::Project);

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

QString Slashed(QString path) { return path.replace(u'\\', u'/'); }

void ShowReadFailure() {
    ShowError(
        QStringLiteral("Erro ao abrir o projeto.\r\nO arquivo de projeto não é original deste editor ou pode "
                       "estar corrompido."));
}

} // namespace

// Slashes are made uniform first, so "dir\a.zlk" and "dir/a.zlk" both give "a.zlk"; with no
// separator lastIndexOf is -1 and mid(0) keeps the whole path.
QString PageFileNameOf(const QString& path) {
    const QString slashed = Slashed(path);
    return slashed.mid(slashed.lastIndexOf(u'/') + 1).trimmed();
}

// An existing path returns at once; otherwise it is rebuilt part by part from "/" or ".", each
// missing part replaced by the first entry equal ignoring case. Example: "proj/Pages/A.zlk" with
// "proj/pages/a.zlk" on disk gives "proj/pages/a.zlk".
QString ResolvePathIgnoringCase(const QString& path) {
    const QString clean = QDir::cleanPath(Slashed(path));
    if (clean.isEmpty() || QFileInfo::exists(clean)) return clean;
    const bool absolute = clean.startsWith(u'/');
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        QString next = current == QStringLiteral("/") ? u'/' + part : current + u'/' + part;
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            auto match = std::find_if(entries.begin(), entries.end(), [&part](const QString& entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            // One unmatched part abandons the search and gives back the cleaned original path, not
            // a partly corrected one.
            if (match == entries.end()) return clean;
            next = current == QStringLiteral("/") ? u'/' + *match : current + u'/' + *match;
        }
        current = next;
    }
    return absolute ? current : QDir::cleanPath(current);
}

// ---------------------------------------------------------------------------------------
// Paths and identity

QString TProjectSources::ProjectFolder() const {
    if (FileName.isEmpty()) return {};
    return QFileInfo(FileName).absolutePath();
}

QString TProjectSources::RootText() const {
    const QString name = Header.Name.trimmed();
    return name.isEmpty() ? QStringLiteral("Projeto Zlk") : name;
}

// Absolute paths are only case-resolved; relative ones join the project folder, or the working
// directory when unsaved. Example: "pages\A.zlk" in /home/u/p/x.zkp gives /home/u/p/pages/A.zlk.
QString TProjectSources::GetPageFullPath(const QString& relative) const {
    const QString path = Slashed(relative.trimmed());
    if (QDir::isAbsolutePath(path)) return ResolvePathIgnoringCase(path);
    const QString folder = ProjectFolder();
    const QString joined = folder.isEmpty() ? QDir::current().absoluteFilePath(path) : folder + u'/' + path;
    return ResolvePathIgnoringCase(joined);
}

// Without a project folder the cleaned absolute path is stored as is; otherwise a page outside the
// folder gets ".." parts, e.g. /home/u/other/a.zlk from /home/u/p gives ../other/a.zlk.
QString TProjectSources::GetPageRelativePath(const QString& absolute) const {
    const QString folder = ProjectFolder();
    const QString path = QDir::cleanPath(Slashed(absolute));
    if (folder.isEmpty()) return path;
    return QDir(folder).relativeFilePath(path);
}

// Matching is by file name only: "x/a.zlk" finds "y/A.ZLK"; -1 when no entry matches.
int TProjectSources::IndexOfPage(const QStringList& list, const QString& fileName) {
    const QString name = PageFileNameOf(fileName);
    for (int i = 0; i < list.size(); ++i)
        if (PageFileNameOf(list.at(i)).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TProjectSources::CountPageName(const QStringList& list, const QString& fileName) {
    const QString name = PageFileNameOf(fileName);
    return int(std::count_if(list.begin(), list.end(), [&name](const QString& entry) {
        return PageFileNameOf(entry).compare(name, Qt::CaseInsensitive) == 0;
    }));
}

// Each pass removes the first entry whose name occurs more than once, then rescans from the start,
// so for [a/p, b/p, c/p] the first two go and c/p, the last, stays.
void TProjectSources::RemoveDuplicates(QStringList& list) {
    for (;;) {
        int duplicate = -1;
        for (int i = 0; i < list.size() && duplicate < 0; ++i)
            if (CountPageName(list, list.at(i)) > 1) duplicate = i;
        if (duplicate < 0) return;
        list.removeAt(duplicate);
    }
}

// ---------------------------------------------------------------------------------------
// File

bool TProjectSources::ReadProjectFile(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        AskWarning(QStringLiteral("O arquivo de projeto ") + Quoted(fileName) + QStringLiteral(" não existe!"), 0, true);
        return false;
    }
    // Read only: a project on a read-only medium or without write permission opens too.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcShell) << "Cannot open project" << fileName << file.errorString();
        ShowError(QStringLiteral("O arquivo de projeto ") + Quoted(fileName) + QStringLiteral(" não pode ser aberto.") +
                  QStringLiteral("\r\n") + QStringLiteral("Ele pode estar bloqueado por outro aplicativo ou ") +
                  QStringLiteral("de outra forma inacessível."));
        return false;
    }
    // The read is capped at the header, the length field and the largest allowed list, plus one
    // byte; anything after the declared list is never looked at.
    const QByteArray bytes = file.read(TProjectFileHeader::Size + 4 + TProjectFileHeader::kMaxListBytes + 1);
    file.close();
    try {
        if (bytes.size() < TProjectFileHeader::Size) throw EReadPastEnd();
        const TProjectFileHeader header = TProjectFileHeader::fromBytes(bytes);
        if (header.Magic != TProjectFileHeader::kMagic) {
            ShowError(QStringLiteral("O arquivo indicado não é um projeto original deste editor."));
            return false;
        }
        if (header.Version != TProjectFileHeader::kVersion) {
            AskWarning(QStringLiteral("O projeto possui versão incompatível com esta versão do editor."), 25010, true);
            return false;
        }
        ByteReader r(bytes);
        r.seek(TProjectFileHeader::Size);
        const std::int32_t n = r.i32();
        // A negative or over-1024 length counts as corruption and ends in the generic read-failure
        // box.
        if (n < 0 || n > TProjectFileHeader::kMaxListBytes) throw EZkError(QStringLiteral("page list length"));
        const QByteArray list = r.bytes(n);
        // Header and Pages change only after every check passed, so a rejected file leaves them as
        // they were; with n zero Pages is left untouched.
        Header = header;
        if (n > 0) Pages = ProjectListLines(list);
    } catch (const EZkError& e) {
        qCWarning(lcShell) << "Bad project file" << fileName << e.message();
        ShowReadFailure();
        return false;
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Bad project file" << fileName << e.what();
        ShowReadFailure();
        return false;
    }
    Modified = false;
    return true;
}

bool TProjectSources::WriteProjectFile(const QString& fileName) {
    // The list is checked before anything is written: a list too long leaves the file as it was.
    const QByteArray text = ProjectListBytes(Pages);
    if (text.size() > TProjectFileHeader::kMaxListBytes) {
        ShowError(QStringLiteral("Erro ao gravar arquivo de projeto."));
        return false;
    }
    FileSaver file(fileName);
    if (!file.open()) {
        qCWarning(lcShell) << "Cannot create project" << fileName << file.errorString();
        ShowError(
            WithReason(QStringLiteral("O arquivo de projeto ") + Quoted(fileName) + QStringLiteral(" não pode ser criado!"),
                       file.errorString()));
        return false;
    }
    // A header read from a file keeps its version; only a fresh header (version 0) gets kVersion,
    // while the magic is always set.
    if (Header.Version == 0) Header.Version = TProjectFileHeader::kVersion;
    Header.Magic = TProjectFileHeader::kMagic;
    QByteArray bytes = Header.toBytes();
    ByteWriter(bytes).i32(std::int32_t(text.size()));
    bytes += text;
    if (!file.write(bytes) || !file.commit()) {
        qCWarning(lcShell) << "Cannot write project" << fileName << file.errorString();
        ShowError(WithReason(QStringLiteral("Erro ao gravar arquivo de projeto."), file.errorString()));
        return false;
    }
    Modified = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Life cycle

void TProjectSources::TreeChanged() {
    if (OnTreeChanged) OnTreeChanged();
}

void TProjectSources::Clear() {
    Shown.clear();
    Pages.clear();
    TreeChanged();
}

void TProjectSources::Forget() {
    Modified = false;
    FileName.clear();
    Header = TProjectFileHeader{};
    Clear();
}

bool TProjectSources::NewProject() {
    if (ProjectOpen && !CloseProject()) return false;
    // The current header and name are kept so a cancelled dialog or a failed creation puts them
    // back.
    const TProjectFileHeader savedHeader = Header;
    const QString savedName = FileName;
    Header = TProjectFileHeader{};
    if (!EditProjectInfo(true)) {
        Header = savedHeader;
        FileName = savedName;
        Modified = false;
        return false;
    }
    bool ok = false;
    try {
        // Loading lets BuildTree list pages while ProjectOpen is still false; SaveProject writes
        // to the name the dialog set, or asks through SaveProjectAs when it is empty.
        Loading = true;
        Pages.clear();
        Modified = true;
        ok = LoadProject() && SaveProject();
    } catch (const EZkError& e) {
        qCWarning(lcShell) << "New project failed:" << e.message();
        ShowError(QStringLiteral("Erro ao inicializar projeto."));
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "New project failed:" << e.what();
        ShowError(QStringLiteral("Erro ao inicializar projeto."));
    }
    Loading = false;
    ProjectOpen = ok;
    if (ok) LastProjectFolder() = QFileInfo(FileName).absolutePath();
    if (!ok) {
        Modified = false;
        FileName = savedName;
        Header = savedHeader;
        Clear();
    }
    return ok;
}

bool TProjectSources::OpenProject(const QString& fileName) {
    if (ProjectOpen && !CloseProject()) return false;
    // FileName is set before reading because BuildTree resolves pages against its folder.
    FileName = fileName;
    Loading = true;
    bool ok = ReadProjectFile(fileName);
    if (ok) ok = LoadProject();
    Loading = false;
    ProjectOpen = ok;
    if (ok) LastProjectFolder() = QFileInfo(FileName).absolutePath();
    // Nothing of the failed project stays.
    if (!ok) Forget();
    return ok;
}

// OnLoading runs before the pages are checked. A false from BuildTree (the user stopped the load)
// returns without a box; only exceptions from the hook or the tree reach the error box below.
bool TProjectSources::LoadProject() {
    try {
        if (OnLoading) OnLoading();
        RemoveDuplicates(Pages);
        return BuildTree(true);
    } catch (const EZkError& e) {
        qCWarning(lcShell) << "Loading the project failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Loading the project failed:" << e.what();
    }
    ShowError(QStringLiteral("Erro ao carregar módulos do projeto."));
    return false;
}

bool TProjectSources::BuildTree(bool ask) {
    Shown.clear();
    if (!ProjectOpen && !Loading) {
        TreeChanged();
        return true;
    }
    // i advances past kept entries and, with ask false, missing ones; a removed entry lets the
    // next one move into index i.
    for (int i = 0; i < Pages.size();) {
        const QString entry = Pages.at(i);
        if (QFileInfo::exists(GetPageFullPath(entry))) {
            Shown << entry;
            ++i;
            continue;
        }
        // Without ask, missing pages stay in Pages but are left out of Shown, so the tree hides
        // them while the file still lists them.
        if (ask) {
            const QString text = QStringLiteral("O arquivo de fonte ") + Quoted(entry) + QStringLiteral(", associado ") +
                                 QStringLiteral("a este projeto não foi encontrado.") + QStringLiteral("\r\n\r\n") +
                                 QStringLiteral("Deseja prosseguir com o carregamento do projeto, sem este fonte ?") +
                                 QStringLiteral("\r\n") +
                                 QStringLiteral("(caso responda \"sim\" a referência ao arquivo não encontrado será ") +
                                 QStringLiteral("retirada do projeto)");
            // Answering no abandons the whole load with an empty tree; pages removed by earlier
            // yes answers stay removed from Pages.
            if (!Ask(text, 0, true, false)) {
                Shown.clear();
                TreeChanged();
                return false;
            }
            Pages.removeAt(i);
            Modified = true;
            continue;
        }
        ++i;
    }
    TreeChanged();
    return true;
}

bool TProjectSources::SaveProject() {
    if (!FileName.isEmpty()) return WriteProjectFile(FileName);
    return SaveProjectAs();
}

bool TProjectSources::SaveProjectAs() {
    if (SaveDialogFolder.isEmpty()) SaveDialogFolder = UserProjectsFolder() + u'/';
    FileRequest request;
    request.directory = SaveDialogFolder;
    request.fileName = FileName.isEmpty() ? QString() : QFileInfo(FileName).fileName();
    request.filter = kSaveFilter;
    request.defaultSuffix = QStringLiteral("zkp");
    const QString chosen = CurrentPrompter().saveFileName(request);
    if (chosen.isEmpty()) return false;
    if (QFileInfo::exists(chosen) &&
        !Ask(QStringLiteral("O arquivo de projeto indicado já existe.\r\n\r\nDeseja substituí-lo?"), 0, true, false))
        return false;

    // The paths are re-based onto the new folder before the one write, so the new file never
    // names pages relative to the old folder; a failed write puts everything back.
    const QString oldName = FileName;
    const QStringList oldPages = Pages;
    const bool oldModified = Modified;
    QStringList fullPaths;
    // Full paths are taken while FileName still names the old project, then re-based on the new
    // one: "a.zlk" under /p saved into /q becomes "../p/a.zlk".
    for (const QString& entry : Pages) fullPaths << GetPageFullPath(entry);
    FileName = QFileInfo(chosen).absoluteFilePath();
    QStringList rebased;
    for (const QString& full : fullPaths) rebased << GetPageRelativePath(full);
    Pages = rebased;
    Modified = true;
    if (!WriteProjectFile(FileName)) {
        FileName = oldName;
        Pages = oldPages;
        Modified = oldModified;
        return false;
    }
    SaveDialogFolder = QFileInfo(FileName).absolutePath() + u'/';
    LastProjectFolder() = QFileInfo(FileName).absolutePath();
    BuildTree(false);
    return true;
}

bool TProjectSources::CloseProject() {
    Loading = false;
    if (!ProjectOpen) return true;
    if (Modified) {
        // The result is read as 0 for cancel, above 0 for save, below 0 for closing without
        // saving.
        const int answer = AskCancel(QStringLiteral("O projeto foi modificado.\r\n\r\nDeseja salvá-lo?"), 0, true, false);
        if (answer == 0) return false;
        if (answer > 0) {
            // OnClosePages with 1 asks the main window to close the project's pages, and a
            // negative result vetoes the close; it runs before saving, and also when nothing
            // changed.
            if (OnClosePages && OnClosePages(1, QString()) < 0) return false;
            if (!SaveProject()) {
                // The changes are kept: the project stays open.
                ShowError(QStringLiteral("O projeto não foi salvo e continua aberto."));
                return false;
            }
        }
    } else if (OnClosePages && OnClosePages(1, QString()) < 0) {
        return false;
    }
    ProjectOpen = false;
    Forget();
    return true;
}

// Clearing Modified first skips the save question; OnClosePages can still refuse the close.
void TProjectSources::DiscardProject() {
    Modified = false;
    CloseProject();
}

// Without an OnEditInfo hook nothing is edited and false comes back; OK marks the project modified
// and tells the tree.
bool TProjectSources::EditProjectInfo(bool isNew) {
    if (!OnEditInfo || !OnEditInfo(isNew)) return false;
    Modified = true;
    TreeChanged();
    return true;
}

// ---------------------------------------------------------------------------------------
// Pages

bool TProjectSources::AddPage(const QString& fileName) {
    try {
        if (!QFileInfo::exists(fileName)) {
            ShowError(QStringLiteral("Arquivo de página Zlk ") + Quoted(fileName) + QStringLiteral(" não encontrado."));
            return false;
        }
        // Containment is by file name alone, so a page of the same name in another folder is
        // refused.
        if (ContainsPage(fileName)) {
            AskWarning(QStringLiteral("A página Zlk ") + Quoted(fileName) + QStringLiteral(" já existe neste projeto."), 0,
                       true);
            return false;
        }
        // The absolute path is stored relative to the project folder; BuildTree without asking
        // then adds it to Shown.
        Pages << GetPageRelativePath(QFileInfo(fileName).absoluteFilePath());
        Modified = true;
        BuildTree(false);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Adding page" << fileName << "failed:" << e.what();
        return false;
    }
}

// Only the first entry with that file name is removed from each list; Modified is set even when
// nothing matched.
bool TProjectSources::RemovePage(const QString& fileName) {
    const int index = IndexOfPage(Pages, fileName);
    if (index >= 0) Pages.removeAt(index);
    const int shown = IndexOfPage(Shown, fileName);
    if (shown >= 0) Shown.removeAt(shown);
    Modified = true;
    TreeChanged();
    return true;
}

// Names that differ only in case, or not at all, return true with nothing changed; otherwise the
// new entry takes the old one's place in the list order.
bool TProjectSources::RenamePage(const QString& oldName, const QString& newName) {
    if (oldName.compare(newName, Qt::CaseInsensitive) == 0) return true;
    const int index = IndexOfPage(Pages, oldName);
    if (index < 0) {
        ShowError(QStringLiteral("Erro ao renomear página do projeto."));
        return false;
    }
    Pages[index] = GetPageRelativePath(QFileInfo(newName).absoluteFilePath());
    Modified = true;
    BuildTree(false);
    return true;
}
