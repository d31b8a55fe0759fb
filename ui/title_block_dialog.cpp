/*
 * Asks for the texts that head a report and keeps them between runs in QSettings. Building the
 * rows, reading the boxes and loading or storing the values all walk formats::title_fields and
 * reach each text through the field's member pointer, so index k means the same field in the
 * labels, the boxes and the block. ask_title_block runs the dialog modally and changes the
 * caller's block on OK alone; storing it is a separate call left to the caller. The date is edited
 * like the other fields but is neither stored nor restored.
 */
#include "ui/title_block_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>
#include <array>

#include "qtext/utf16.h"

namespace ui {

namespace {

// QSettings can be neither copied nor moved; returning the temporary works because C++17 builds it
// directly in the caller's object.
QSettings settings() {
    return QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"));
}

const QString group = QStringLiteral("report_title_block");

QString key_of(const formats::title_field& f) {
    return QString::fromLatin1(f.key.data(), qsizetype(f.key.size()));
}

// A field's label with its access key, each letter used once in the dialog (C and O are the
// buttons' in some styles): "&Project", "&Member", "C&alculated by", "C&hecked by",
// "&Revision", "&Date".
QString mnemonic_label(std::size_t k) {
    // Where the "&" goes in each label, in the order of title_fields: for k = 2 the offset 1 gives
    // "C&alculated by". The order of the two tables must change together.
    static constexpr std::array<std::size_t, formats::title_fields.size()> key_at{0, 0, 1, 1, 0, 0};
    const formats::title_field& f = formats::title_fields[k];
    QString label = QString::fromLatin1(f.label.data(), qsizetype(f.label.size()));
    label.insert(qsizetype(key_at[k]), QLatin1Char('&'));
    return label;
}

}  // namespace

title_block_dialog::title_block_dialog(const formats::title_block& initial, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Report Title Block"));
    auto* form = new QFormLayout;
    for (std::size_t k = 0; k < formats::title_fields.size(); ++k) {
        const formats::title_field& f = formats::title_fields[k];
        auto* box = new QLineEdit(qtext::to_qstring(initial.*f.text), this);
        box->setObjectName(key_of(f));
        box->setMinimumWidth(280);
        auto* label = new QLabel(mnemonic_label(k) + QLatin1Char(':'), this);
        // The buddy is what makes the label's access key move the focus to its box.
        label->setBuddy(box);
        form->addRow(label, box);
        boxes[k] = box;
    }
    auto* note = new QLabel(
        QStringLiteral("The fields are kept for the next report; the date is the report's."), this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

formats::title_block title_block_dialog::value() const {
    formats::title_block b;
    for (std::size_t k = 0; k < formats::title_fields.size(); ++k)
        b.*formats::title_fields[k].text = boxes[k]->text().toStdU16String();
    return b;
}

formats::title_block remembered_title_block() {
    QSettings s = settings();
    s.beginGroup(group);
    formats::title_block b;
    for (const formats::title_field& f : formats::title_fields) {
        // The block starts out fresh, so the date skipped here stays as a new block has it.
        if (f.key != "date")
            b.*f.text = s.value(key_of(f)).toString().toStdU16String();
    }
    return b;
}

void remember_title_block(const formats::title_block& block) {
    QSettings s = settings();
    s.beginGroup(group);
    for (const formats::title_field& f : formats::title_fields) {
        if (f.key != "date")
            s.setValue(key_of(f), qtext::to_qstring(block.*f.text));
    }
}

bool ask_title_block(QWidget* parent, formats::title_block& block) {
    title_block_dialog dialog(block, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    block = dialog.value();
    return true;
}

}  // namespace ui
