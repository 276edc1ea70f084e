// The frame of a budget that cannot be opened: which budget, why, and what the user can do.
#include "shell/U_frrefusedbudget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/RefusedBudgets.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

TfrRefusedBudget::TfrRefusedBudget(std::function<void(const std::string& folder)> tryAgain,
                                   QWidget* parent)
    : TFrameBase("TfrRefusedBudget", "Main.lng", "RefusedBudget", 0, TFrameHeader::Node, parent),
      tryAgain_(std::move(tryAgain)) {
    Image1 = Named<QLabel>(this, "Image1");
    SetTextKey(*Image1, "");
    const int icon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(icon, icon));

    LabelReason = Named<QLabel>(this, "LabelReason");
    SetTextKey(*LabelReason, "");
    LabelReason->setWordWrap(true);
    // A name, folder or reason is shown as it stands, whatever marks it holds.
    for (QLabel* label : {LabelHeader, LabelDescript, LabelReason})
        label->setTextFormat(Qt::PlainText);
    LabelWhatToDo = Named<QLabel>(
        this, "LabelWhatToDo",
        QStringLiteral("Vemly leaves this folder as it is while it cannot open the budget, and "
                       "your other budgets go on as before. Once the cause named above is gone "
                       "(another program has finished with the folder, or its files are back "
                       "from a copy you trust), press Try again: Vemly reads the budget anew and "
                       "opens it where nothing stands in the way."));
    LabelWhatToDo->setWordWrap(true);
    BitBtnTryAgain = Named<QPushButton>(this, "BitBtnTryAgain", QStringLiteral("Try again"));
    BitBtnTryAgain->setMinimumWidth(120);
    connect(BitBtnTryAgain, &QPushButton::clicked, this, [this] {
        // A copy: trying again builds the tree anew and fills the frame again.
        const std::string folder = folder_;
        tryAgain_(folder);
    });

    QGridLayout* header = NewWrappingHeader(*this, *Image1);
    auto* button = new QHBoxLayout;
    button->addWidget(BitBtnTryAgain);
    button->addStretch();

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(8, 8, 8, 8);
    frame->setSpacing(12);
    frame->addLayout(header);
    frame->addWidget(LabelReason);
    frame->addWidget(LabelWhatToDo);
    frame->addLayout(button);
    frame->addStretch(1);
    hide();
}

QWidget* TfrRefusedBudget::MainControl() const {
    return BitBtnTryAgain;
}

void TfrRefusedBudget::ReadFrameTexts(const TLangFile&, const std::string&) {}

void TfrRefusedBudget::ShowFor(const ObjectInfo& root) {
    folder_ = root.Path;
    const TShellServices& services = ShellServices();
    const TObjectIndex& nodes = services.Index();
    const int at = nodes.IndexOf(0, root.Path);
    const TBudgetRefusal refusal =
        at >= 0 ? nodes.Node(at).AsRefusal() : TBudgetRefusal{root.Name, root.Path, {}};
    const TLangFile texts(services.LangPath() + "Main.lng");
    const std::string mark = RefusedBudgetMark(texts);
    LabelHeader->setText(ToQString(root.Name.empty() ? mark : root.Name + " " + mark));
    LabelDescript->setText(ToQString(root.Descript));
    LabelDescript->setVisible(!root.Descript.empty());
    // Its paths as a box shows them: their folders from left to right, wrapping within the frame.
    LabelReason->setText(ShownText(ToQString(RefusedBudgetText(texts, refusal))));
    show();
}

TfrRefusedBudget& RegisterRefusedBudgetFrame(
    TFrameRegistry& frames, QWidget& parent,
    std::function<void(const std::string& folder)> tryAgain) {
    auto frame = std::make_unique<TfrRefusedBudget>(std::move(tryAgain), &parent);
    frames.RegisterFrame(otRefusedBudget, *frame);
    return *frame.release();  // the panel owns it
}
