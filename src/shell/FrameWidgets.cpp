// The look that the frames of the frame panel share: header, description memo, read-only table
// grid and navigator buttons.
#include "shell/FrameWidgets.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "shell/FrameRegistry.h"
#include "shell/Ulanguage_widgets.h"

// Cuts the text at the right end with "…" to fit the width inside the label's frame and margins;
// paintEvent draws this same string, so comparing it with text() tells whether the label cut
// anything.
QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Without word wrap the label asks for no width but keeps its usual height, so a layout may narrow
// it below its text and the elided painting takes over; with wrap, QLabel's own hint stands.
QSize TElidedLabel::minimumSizeHint() const {
    const QSize plain = QLabel::minimumSizeHint();
    return wordWrap() ? plain : QSize(0, plain.height());
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
    // A wrapped label paints as QLabel does. Otherwise the frame is drawn and then the elided
    // text, in the label's alignment mirrored for a right-to-left layout, and greyed while
    // disabled.
    if (wordWrap()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

QFont PixelFont(const char* family, int pixels, bool bold) {
    QFont font(QString::fromLatin1(family));
    // The size is set in pixels rather than points, so the text keeps the same number of pixels
    // whatever the screen's dots per inch.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void StyleFrameHeader(TFrameBase& frame) {
    frame.LabelHeader->setFont(PixelFont("Arial", 13, true));
    frame.ButtonHelp->setFont(PixelFont("Arial", 15, true));
    QPalette navy = frame.ButtonHelp->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    frame.ButtonHelp->setPalette(navy);
    frame.ButtonHelp->setFocusPolicy(Qt::ClickFocus);
}

QGridLayout* NewWrappingHeader(TFrameBase& frame, QLabel& icon) {
    QFont bold = frame.LabelHeader->font();
    bold.setBold(true);
    frame.LabelHeader->setFont(bold);
    for (QLabel* label : {frame.LabelHeader, frame.LabelDescript}) label->setWordWrap(true);
    frame.ButtonHelp->setFocusPolicy(Qt::ClickFocus);
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(15);
    header->setVerticalSpacing(2);
    // The icon spans both rows at the top, beside the header and the description alike; column 1's
    // stretch gives the labels the spare width, so they wrap only when the frame itself is narrow.
    header->addWidget(&icon, 0, 0, 2, 1, Qt::AlignTop);
    header->addWidget(frame.LabelHeader, 0, 1);
    header->addWidget(frame.LabelDescript, 1, 1);
    header->addWidget(frame.ButtonHelp, 0, 2, Qt::AlignTop | Qt::AlignRight);
    header->setColumnStretch(1, 1);
    return header;
}

void StyleDescriptionMemo(QPlainTextEdit& memo, const QColor& memoColor) {
    memo.setReadOnly(true);
    memo.setFixedHeight(65);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setFont(PixelFont("Microsoft Sans Serif", 11, false));
    QPalette description = memo.palette();
    // The base takes the button colour, so the read-only memo does not show the white of an
    // editable field.
    description.setColor(QPalette::Base, description.color(QPalette::Button));
    description.setColor(QPalette::Text, memoColor);
    memo.setPalette(description);
}

void StyleTableGrid(QTableView& grid, const std::vector<int>& columnWidths) {
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setTabKeyNavigation(true);
    grid.setWordWrap(false);
    grid.setFont(PixelFont("Tahoma", 11, false));
    grid.horizontalHeader()->setFont(PixelFont("Arial", 11, true));
    grid.horizontalHeader()->setSectionsMovable(false);
    grid.horizontalHeader()->setHighlightSections(false);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.verticalHeader()->setDefaultSectionSize(18);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setFixedWidth(12);
    // Only the first columnWidths.size() columns get a width; any further column keeps its
    // default. The last one still stretches over what is left.
    for (int column = 0; column < static_cast<int>(columnWidths.size()); ++column)
        grid.setColumnWidth(column, columnWidths[column]);
    QPalette palette = grid.palette();
    // Each inactive highlight colour is copied from the active one, so the selected row looks the
    // same after the grid loses the focus.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    grid.setPalette(palette);
}

void WidenColumnToTexts(QTableView& grid, int column, int least) {
    grid.resizeColumnToContents(column);
    // resizeColumnToContents measures the title and the rows in view; the max only ever widens.
    // Contents of 48 pixels with least 80 give 80, and contents of 120 give 120.
    grid.setColumnWidth(column, std::max(least, grid.columnWidth(column)));
}

int CharactersWidth(const QWidget& widget, int characters) {
    static const QString mix =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The average advance of the 62 letters and digits. If they measure 434 pixels together, each
    // counts 7.0, and 60 characters take 420 pixels, rounded up.
    const qreal each = QFontMetricsF(widget.font()).horizontalAdvance(mix) / mix.size();
    return static_cast<int>(std::ceil(each * characters));
}

int MemoHeight(const QPlainTextEdit& memo, int lines) {
    const int line = qCeil(QFontMetricsF(memo.font()).lineSpacing());
    // Take a spacing of 16.3 pixels, a document margin of 4 and a frame of 1. Five lines then need
    // 5·17 + 8 + 2 + 1 = 96 pixels.
    return lines * line + qCeil(2 * memo.document()->documentMargin()) + 2 * memo.frameWidth() + 1;
}

int CellWidth(const QTableView& grid, int textWidth) {
    // QStyledItemDelegate keeps the focus frame's margin and one pixel beside the text on
    // either side; the grid's line takes one pixel of the column.
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return textWidth + 2 * margin + (grid.showGrid() ? 1 : 0);
}

int CellWidth(const QTableView& grid, const QString& text) {
    // The text's width to the fraction of a pixel, rounded up, as the delegate lays it out,
    // with the part of its last letter that reaches beyond its advance (as a "W" does).
    const QFontMetricsF metrics(grid.font());
    return CellWidth(grid, qCeil(std::max(metrics.horizontalAdvance(text),
                                          metrics.boundingRect(text).right())));
}

int ColumnTextsWidth(const QTableView& grid, int column) {
    // The cast reaches QAbstractItemView's public sizeHintForColumn, which QTableView overrides as
    // protected; the call is virtual, so the table's own measuring still runs.
    return static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(column);
}

int FieldWidth(const QLineEdit& field, int textWidth) {
    // A line edit keeps 2 pixels beside its text inside its text margins, and its cursor after
    // the text; the style adds its frame.
    constexpr int kTextMargin = 2;
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    frame.lineWidth = field.hasFrame()
                          ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &field)
                          : 0;
    // The frame is marked sunken, as a line edit's own style option is, so the style sizes the
    // frame it really draws.
    frame.state |= QStyle::State_Sunken;
    const QMargins text = field.textMargins(), contents = field.contentsMargins();
    const int cursor = field.style()->pixelMetric(QStyle::PM_TextCursorWidth, &frame, &field);
    // A text 100 wide with a cursor of 1 and no extra margins gives 100 + 4 + 1 = 105. The style
    // then adds its frame around that.
    const int inner = textWidth + 2 * kTextMargin + cursor + text.left() + text.right() +
                      contents.left() + contents.right();
    return field.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(inner, field.sizeHint().height()),
                           &field)
        .width();
}

QToolButton* NewNavigatorButton(QWidget& navigator, const char* name,
                                QStyle::StandardPixmap icon) {
    auto* button = Named<QToolButton>(&navigator, name);
    SetTextKey(*button, "");
    button->setIcon(navigator.style()->standardIcon(icon));
    button->setFixedSize(24, 21);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPixmap RowButtonPicture(TRowPicture kind) {
    QPixmap picture(16, 8);
    // The transparent fill leaves the button's face showing around the strokes.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    switch (kind) {
        case TRowPicture::Edit:
            painter.setPen(QPen(QColor(0, 0, 0x80), 2));
            painter.drawLine(2, 6, 12, 2);
            break;
        case TRowPicture::Delete:
            painter.setPen(QPen(QColor(0xC0, 0, 0), 2));
            painter.drawLine(4, 1, 10, 7);
            painter.drawLine(10, 1, 4, 7);
            break;
        case TRowPicture::Insert:
            painter.setPen(QPen(QColor(0, 0x80, 0), 2));
            painter.drawLine(3, 4, 11, 4);
            painter.drawLine(7, 0, 7, 8);
            break;
        case TRowPicture::Up:
        case TRowPicture::Down: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0x80));
            const bool up = kind == TRowPicture::Up;
            // For Up the triangle has its base along y = 7 from x 3 to 11 and its tip at (7, 1);
            // Down flips the y values, so the tip points down.
            const QPoint arrow[] = {{3, up ? 7 : 1}, {11, up ? 7 : 1}, {7, up ? 1 : 7}};
            painter.drawPolygon(arrow, 3);
            break;
        }
    }
    return picture;
}
