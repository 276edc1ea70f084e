// The file collection frame: the files of a collection's folder with their type's icons; files
// are added, renamed, deleted to the trash and opened directly, outside the journal.
#include "content/U_frfiles.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <filesystem>
#include <memory>

#include "algorithms/Uq519algtextformat.h"
#include "content/U_frfiles_folder.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellOpen.h"
#include "shell/ShellServices.h"
#include "shell/Swappable.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/U_dm.h"

namespace fs = std::filesystem;

namespace {

// Passed to TFrameBase as the frame's help topic; the number itself is not used anywhere else in
// this file.
constexpr int kHelpTopic = 2300;
// Top edge of the file list in FrameResize, just below the description label, which ends at y 40
// (24 + 16).
constexpr int kListTop = 47;

// The messages of the frame with their texts when the language file has none; "[name]" stands
// for a file's name.
const std::pair<const char*, const char*> kWords[] = {
    {"QDelFiles", "Delete the selected files?"},
    {"QReplaceFile", "The collection already holds a file [name]. Replace it?"},
    {"QDeleteForever", "The file [name] cannot be moved to the trash. Delete it for good?"},
    {"NameInvalid", "\"[name]\" cannot be a file's name."},
    {"NameExists", "The collection already holds a file [name]."},
    {"RenameFailed", "The file cannot be renamed to [name]"},
    {"CopyFailed", "The file [name] cannot be added"},
    {"OpenFailed", "The file [name] cannot be opened"},
    {"NotAFile", "it is not a file (it is a pipe, a socket, a device or a folder)."},
    {"DeleteFailed", "The file [name] cannot be deleted"},
};

// The picker used by default: the desktop's multi-file open dialog, starting in the user's files
// folder; a cancelled dialog gives an empty list, which BitBtnAddFileClick treats as nothing to
// do.
QStringList PickWithDesktop(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, {}, ToQString(UserFilesFolder()));
}

// A function-local static, so the picker slot is created on first use and is shared by
// BitBtnAddFileClick and SetFilesPicker.
TSwappable<QStringList(QWidget*)>& FilesPicker() {
    static TSwappable<QStringList(QWidget*)> picker(PickWithDesktop);
    return picker;
}

// The desktop's icon of a file of that extension: the theme's icon of the type that the name
// tells, else the plain file icon.
QIcon IconOfExtension(const std::string& ext) {
    // Built once and kept for every later call, since each icon lookup needs a provider only for
    // the plain fallback icon.
    static const QFileIconProvider provider;
    // The type is looked up from a made-up name "file" plus the extension with MatchExtension, so
    // no file's content is ever read; for ".png" the name looked up is "file.png".
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(ToQString("file" + ext), QMimeDatabase::MatchExtension);
    const QIcon plain = provider.icon(QAbstractFileIconProvider::File);
    // Three levels of fallback: the type's own theme icon, else its generic theme icon, else the
    // provider's plain file icon.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), plain));
}

}  // namespace

// Puts the given picker into the shared slot, so that later Add clicks call it instead of the
// dialog, and returns whatever Set gives back.
TFilesPicker SetFilesPicker(TFilesPicker picker) {
    return FilesPicker().Set(std::move(picker));
}

TfrFiles::TfrFiles(QWidget* parent)
    : TFrameBase("TfrFiles", "Files.lng", "Files", kHelpTopic, TFrameHeader::Node, parent) {
    // The English texts must be in words_ before ReadFrameTexts runs, because it only re-reads
    // keys already present, and Text looks keys up with at(), which throws for a key that is
    // missing.
    for (const auto& [key, text] : kWords) words_[key] = text;
    BuildControls();
}

void TfrFiles::BuildControls() {
    StyleFrameHeader(*this);
    LabelDescript->setFont(PixelFont("Arial", 11, false));
    auto* image = Named<QLabel>(this, "Image1");
    SetTextKey(*image, "");
    image->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(32, 32));
    image->setGeometry(3, 3, 32, 32);

    // An icon grid of 96 by 64 pixel cells that re-flows when the list is resized; Static movement
    // keeps items from being dragged around.
    ListViewFiles = Named<QListWidget>(this, "ListViewFiles");
    ListViewFiles->setViewMode(QListView::IconMode);
    ListViewFiles->setResizeMode(QListView::Adjust);
    ListViewFiles->setMovement(QListView::Static);
    ListViewFiles->setIconSize(QSize(32, 32));
    ListViewFiles->setGridSize(QSize(96, 64));
    ListViewFiles->setWordWrap(true);
    ListViewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No gesture starts an edit; only RenameClick opens the editor through editItem, so a
    // double-click can open the file instead.
    ListViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFiles->setSortingEnabled(true);
    ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // itemChanged fires on every change to an item, including setText and setIcon from code;
    // FillFileList blocks it, and ListViewFilesEdited acts only while renaming_ is set.
    connect(ListViewFiles, &QListWidget::itemChanged, this, &TfrFiles::ListViewFilesEdited);
    // The lambda drops the item argument: ListViewFilesDblClick works from the current item, which
    // the double-clicked item has become.
    connect(ListViewFiles, &QListWidget::itemDoubleClicked, this,
            [this] { ListViewFilesDblClick(); });

    BitBtnAddFile = Named<QPushButton>(this, "BitBtnAddFile", QString());
    SetTextKey(*BitBtnAddFile, "BtnAddFile");
    BitBtnAddFile->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    BitBtnDelFile = Named<QPushButton>(this, "BitBtnDelFile", QString());
    SetTextKey(*BitBtnDelFile, "BtnDelFile");
    BitBtnDelFile->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(BitBtnAddFile, &QPushButton::clicked, this, &TfrFiles::BitBtnAddFileClick);
    connect(BitBtnDelFile, &QPushButton::clicked, this, &TfrFiles::BitBtnDelFileClick);

    PopupMenuFiles = new QMenu(this);
    PopupMenuFiles->setObjectName(QStringLiteral("PopupMenuFiles"));
    Rename = PopupMenuFiles->addAction(QStringLiteral("Rename"));
    Delete = PopupMenuFiles->addAction(QStringLiteral("Delete"));
    connect(Rename, &QAction::triggered, this, &TfrFiles::RenameClick);
    // The menu's Delete clicks the button, so both go through the same confirmation in
    // BitBtnDelFileClick.
    connect(Delete, &QAction::triggered, BitBtnDelFile, &QPushButton::click);
    connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The requested position is in the viewport's coordinates, so it is mapped from the
        // viewport rather than from the list itself.
        PopupMenuFiles->popup(ListViewFiles->viewport()->mapToGlobal(at));
    });
    // The frame stays hidden until ShowKept or ShowFor shows it for a node.
    hide();
}

QWidget* TfrFiles::MainControl() const {
    return ListViewFiles;
}

void TfrFiles::ReadFrameTexts(const TLangFile& texts, const std::string& section) {
    // Each word is read with its current text as the default, so a key missing from the language
    // file keeps the text it already had.
    for (auto& [key, text] : words_) text = texts.Read(section, key, text);
    // Kept in its own member because BitBtnDelFileClick passes it to MessageDlg directly rather
    // than through Text.
    QDelFiles = words_["QDelFiles"];
    Rename->setText(ToQString(texts.Read(section, "PMItem0", "Rename")));
    Delete->setText(ToQString(texts.Read(section, "PMItem1", "Delete")));
    // FrameResize calls adjustSize on the buttons, so their widths follow the texts of the new
    // language.
    FrameResize();
}

std::string TfrFiles::Text(const char* key, const std::string& name) const {
    // Every "[name]" in the word is replaced; for example, Text("NameExists", "a.txt") gives "The
    // collection already holds a file a.txt.".
    return ReplaceAllText(words_.at(key), "[name]", name);
}

int TfrFiles::Ask(const char* key, const std::string& name, int buttons) {
    // Returns the button the user chose, which callers compare with mrYes or mrCancel.
    return MessageDlg(Text(key, name), TMsgDlgType::mtConfirmation, buttons, this);
}

void TfrFiles::Warn(const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
}

// ---- Showing ---------------------------------------------------------------------------------

void TfrFiles::ShowKept(const ObjectInfo& node) {
    // Every later path, whether for listing, copying, renaming, deleting or opening, is built from
    // Folder; ShowKept itself does not re-read the list.
    Folder = CollectionFolder(node.ID);
    show();
    FrameResize();
}

void TfrFiles::ShowFor(const ObjectInfo& node) {
    ShowKept(node);
    // Half-written copies left by interrupted adds are removed before the list is filled.
    RemoveCopyLeftovers(Folder);
    LabelHeader->setText(ToQString(node.Name));
    LabelDescript->setText(ToQString(node.Descript));
    Reload();
}

void TfrFiles::Reload() {
    // The icons must come first, because FillFileList looks up each item's icon index in
    // IconCache.
    BuildIconCache();
    FillFileList();
}

// Builds one icon per distinct extension, compared exactly, so ".TXT" and ".txt" get separate
// icons; for a.txt, b.txt and c.png, two icons are made, with indexes 0 and 1. Returns the number
// of extensions.
int TfrFiles::BuildIconCache() {
    IconCache.clear();
    ImageListIcons.clear();
    for (const std::string& name : CollectionFiles(Folder)) {
        const std::string ext = FileExtension(name);
        if (IconIndexOf(ext) >= 0) continue;
        ImageListIcons.push_back(IconOfExtension(ext));
        // The index is that of the icon just appended, so IconCache and ImageListIcons stay in
        // step.
        IconCache.push_back({static_cast<int>(ImageListIcons.size()) - 1, ext});
    }
    return static_cast<int>(IconCache.size());
}

// Linear search of the cache; -1 when the extension has none, in which case FillFileList leaves
// the item without an icon.
int TfrFiles::IconIndexOf(const std::string& ext) const {
    for (const FileIcon& icon : IconCache)
        if (icon.Ext == ext) return icon.ImageIndex;
    return -1;
}

void TfrFiles::FillFileList() {
    // Blocks itemChanged while items are added and their flags are set, so the rebuild never
    // reaches ListViewFilesEdited.
    const QSignalBlocker quiet(ListViewFiles);
    ListViewFiles->clear();
    for (const std::string& name : CollectionFiles(Folder)) {
        auto* item = new QListWidgetItem(ToQString(name));
        // The editable flag lets editItem in RenameClick open an editor, while NoEditTriggers
        // still keeps the user's gestures from doing so.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (const int index = IconIndexOf(FileExtension(name)); index >= 0)
            item->setIcon(ImageListIcons[static_cast<size_t>(index)]);
        ListViewFiles->addItem(item);
    }
    // Sorts the names in ascending order of their text, whatever order the folder gave them in.
    ListViewFiles->sortItems();
}

// ---- Commands --------------------------------------------------------------------------------

void TfrFiles::BitBtnAddFileClick() {
    const QStringList picked = FilesPicker()(this);
    if (picked.isEmpty()) return;
    {
        TBusyMessage busy(TBusyKind::Load);
        for (const QString& path : picked) {
            const std::string source = ToStdString(path);
            // The file keeps its own name in the collection; CopyIntoCollection builds the same
            // target path from the same name.
            const std::string name = fs::path(source).filename().string();
            const fs::path target = fs::path(Folder) / name;
            std::error_code same;
            // When the target does not exist, equivalent reports an error into `same` and gives
            // false, so a new file goes on to the copy; only picking the collection's own file is
            // skipped.
            if (fs::equivalent(source, target, same)) continue;  // it is the collection's file
            if (CheckNewName(Folder, name) == TNameCheck::Exists) {
                const int answer = Ask("QReplaceFile", name, mbYes | mbNo | mbCancel);
                // Cancel stops the whole batch, and files already copied stay; No skips just this
                // file.
                if (answer == mrCancel) break;
                if (answer != mrYes) continue;
            }
            // Only a file is taken: a pipe, which a copy would wait on for good, or a device
            // is refused at once.
            if (const std::error_code error = CopyIntoCollection(source, Folder))
                Warn(Text("CopyFailed", name) + "\n" +
                     (error == std::errc::not_supported ? source + ": " + words_.at("NotAFile")
                                                        : Folder + ": " + error.message()));
        }
    }
    // The reload runs after a cancel or a failure too, so files copied before it show up in the
    // list.
    Reload();
}

void TfrFiles::BitBtnDelFileClick() {
    if (ListViewFiles->count() == 0) return;
    // Only Yes goes on; No and Cancel both leave every file as it was.
    if (MessageDlg(QDelFiles, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) != mrYes)
        return;
    // The selected names are gathered first, so no file is touched while the list is still being
    // read.
    std::vector<std::string> names;
    for (int row = 0; row < ListViewFiles->count(); ++row)
        if (ListViewFiles->item(row)->isSelected())
            names.push_back(ToStdString(ListViewFiles->item(row)->text()));
    {
        TBusyMessage busy(TBusyKind::Processing);
        for (const std::string& name : names) {
            const std::string path = (fs::path(Folder) / name).string();
            if (MoveToTrash(path)) continue;
            // No trash takes it: the file goes for good only when the user says so.
            if (Ask("QDeleteForever", name, mbYes | mbNo) != mrYes) continue;
            std::error_code error;
            // A file that is already gone makes remove return false without setting an error, so
            // it gives no warning.
            fs::remove(path, error);
            if (error) Warn(Text("DeleteFailed", name) + ": " + error.message());
        }
    }
    Reload();
}

void TfrFiles::RenameClick() {
    QListWidgetItem* item = ListViewFiles->currentItem();
    // The current item can be unselected, for example after a Ctrl-click, and is then not renamed.
    if (item == nullptr || !item->isSelected()) return;
    // The old name doubles as the flag that tells ListViewFilesEdited the change comes from this
    // rename.
    renaming_ = item->text();
    ListViewFiles->editItem(item);
}

void TfrFiles::ListViewFilesEdited(QListWidgetItem* item) {
    // A null renaming_ means the change did not come from RenameClick.
    if (renaming_.isNull() || item == nullptr) return;
    const QString old = renaming_;
    // Cleared before any check, so no later change to the item is taken as a second rename.
    renaming_ = QString();
    const std::string from = ToStdString(old), to = ToStdString(item->text());
    // An editor closed on the same text needs no change on disk.
    if (to == from) return;
    std::string refusal;
    // For example, "b/c" gives Invalid and the refusal "\"b/c\" cannot be a file's name."; an
    // existing name gives Exists.
    switch (CheckNewName(Folder, to)) {
        case TNameCheck::Invalid:
            refusal = Text("NameInvalid", to);
            break;
        case TNameCheck::Exists:
            refusal = Text("NameExists", to);
            break;
        case TNameCheck::Valid:
            if (const std::error_code error = RenameInCollection(Folder, from, to))
                refusal = Text("RenameFailed", to) + ": " + error.message();
            break;
    }
    // No refusal means the file was renamed, and the item already shows its new name, so no reload
    // is needed.
    if (refusal.empty()) return;
    // The item shows the file's name as it stands.
    {
        // The old text is put back with signals blocked, so that restoring it does not count as an
        // edit.
        const QSignalBlocker quiet(ListViewFiles);
        item->setText(old);
    }
    Warn(refusal);
}

void TfrFiles::ListViewFilesDblClick() {
    const QListWidgetItem* item = ListViewFiles->currentItem();
    if (item == nullptr) return;
    const std::string name = ToStdString(item->text());
    const std::string path = (fs::path(Folder) / name).string();
    // A file that went since the list was shown, or cannot be read, is told here: the desktop's
    // program for it would fail where nobody sees it.
    if (const std::error_code error = CheckFileReadable(path)) {
        // A source that is no file shows the NotAFile word; any other error shows the system's
        // message after the path.
        Warn(Text("OpenFailed", name) + "\n" + path + ": " +
             (error == std::errc::not_supported ? words_.at("NotAFile") : error.message()));
        return;
    }
    OpenDocumentOrTell(path, this);
}

// ---- Layout ----------------------------------------------------------------------------------

void TfrFiles::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first, then the controls are laid out for the new size.
    TFrameBase::resizeEvent(event);
    FrameResize();
}

void TfrFiles::FrameResize() {
    const int w = width(), h = height();
    // Labels start at x 40, right of the 32-pixel image at x 3; w - 75 leaves room for the help
    // button at w - 25, and the width never goes below 10.
    LabelHeader->setGeometry(40, 6, std::max(w - 75, 10), 18);
    LabelDescript->setGeometry(40, 24, std::max(w - 75, 10), 16);
    ButtonHelp->setGeometry(w - 25, 6, 22, 22);
    // For a frame of 400 by 300, the list is 394 by 225 at (3, 47) and ends at y 272, just above
    // the buttons at y 275.
    ListViewFiles->setGeometry(3, kListTop, std::max(w - 6, 40), std::max(h - 75, 40));
    int left = 3;
    // Buttons go left to right, each sized to its text but at least 90 wide, 4 pixels apart; an
    // Add button 70 pixels wide by its text becomes 90, which puts Delete at x 97.
    for (QPushButton* button : {BitBtnAddFile, BitBtnDelFile}) {
        button->adjustSize();
        button->setGeometry(left, h - 25, std::max(button->width(), 90), 23);
        left += button->width() + 4;
    }
    // Re-flows the icon grid to the list's new width.
    ListViewFiles->doItemsLayout();
}

TfrFiles& RegisterFilesFrame(TFrameRegistry& frames, QWidget& parent) {
    // If RegisterFrame throws, the unique_ptr deletes the frame; ownership is let go only after
    // registration succeeds.
    auto frame = std::make_unique<TfrFiles>(&parent);
    frames.RegisterFrame(otFiles, *frame);
    return *frame.release();  // the panel owns it
}
