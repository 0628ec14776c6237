#include "catalogue/frm_hack_info.h"

#include "app/app_state.h"
#include "database/hack_rows.h"
#include "widgets/fixed_pitch_font.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zp {

namespace {

QLineEdit* MakeBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

// The hack type as the viewer names it; empty for a type the program does not produce.
QString HackTypeText(qint64 hackType)
{
    switch (hackType) {
    case 0:
        return frmHackInfo::tr("Ultimate Bulletin Board (UBB)");
    case 1:
        return frmHackInfo::tr("vBulletin (vB)");
    default:
        return QString();
    }
}

} // namespace

frmHackInfo::frmHackInfo(AppState& state, QWidget* parent)
    : QDialog(parent)
    , txtHackName(MakeBox(this))
    , txtHackType(MakeBox(this))
    , txtAuthName(MakeBox(this))
    , txtAuthEmail(MakeBox(this))
    , txtHackVersion(MakeBox(this))
    , txtHomePage(MakeBox(this))
    , txtUpdateURL(MakeBox(this))
    , txtCopyright(MakeBox(this))
    , txtHackComm(new QPlainTextEdit(this))
    , cmdClose(new QPushButton(tr("&CLOSE"), this))
{
    setWindowTitle(tr("Hack Information"));
    txtHackComm->setReadOnly(true);
    txtHackComm->setFont(CourierNewFont());
    txtHackComm->setMinimumSize(480, 160);

    auto* form = new QFormLayout;
    form->addRow(tr("Hack Name"), txtHackName);
    form->addRow(tr("Hack Type"), txtHackType);
    form->addRow(tr("Author's Name"), txtAuthName);
    form->addRow(tr("Author's Email Address"), txtAuthEmail);
    form->addRow(tr("Hack Version"), txtHackVersion);
    form->addRow(tr("Home Page URL"), txtHomePage);
    form->addRow(tr("Update File URL"), txtUpdateURL);
    form->addRow(tr("Copyright"), txtCopyright);
    form->addRow(tr("Hack Comments"), txtHackComm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    Load(state);
}

void frmHackInfo::Load(AppState& state)
{
    const HackInfoFields hack = ReadHackInfoFields(*state.HackInfoRecordset);
    txtHackName->setText(hack.Name.value_or(QString()));
    txtHackType->setText(hack.HackType ? HackTypeText(*hack.HackType) : QString());
    txtAuthName->setText(hack.AuthName.value_or(QString()));
    txtAuthEmail->setText(hack.AuthEmail.value_or(QString()));
    txtHackVersion->setText(hack.Version.value_or(QString()));
    txtHomePage->setText(hack.HomePage.value_or(QString()));
    txtUpdateURL->setText(hack.UpdateURL.value_or(QString()));
    txtCopyright->setText(hack.Copyright.value_or(QString()));
    txtHackComm->setPlainText(hack.Comments.value_or(QString()));
}

} // namespace zp
