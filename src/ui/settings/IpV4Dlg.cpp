/*
 * Builds and drives the IPv4 page of the settings: three radio buttons choose DHCP, BOOTP or a
 * static address, and three labelled address edits hold address, mask and gateway. Open copies the
 * card's entries into entries_ and sets which edits show values and which controls are enabled for
 * the mode. The radio handlers and the edits' FieldChanged signals then keep entries_ current as
 * the person works, so the edits are never read back. LeaveCheck validates entries_ and normalises
 * mask and gateway only when the check passes, and Entries hands entries_ back with the hidden
 * check box's state added.
 */
#include "ui/settings/IpV4Dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <initializer_list>

#include "protocol/ConfigSettings.h"
#include "ui/controls/IpAddressEdit.h"

namespace quillon {

namespace {

constexpr std::uint32_t kDefaultMask = 0xFFFFFF00;  // 255.255.255.0

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* widget : widgets) widget->setEnabled(enabled);
}

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

IpV4Dlg::IpV4Dlg(QWidget* parent) : SheetPage(parent) {
  setObjectName(QStringLiteral("ipv4Page"));
  BuildControls();
}

QString IpV4Dlg::Caption() const {
  return QStringLiteral("IPv4 Address");
}

void IpV4Dlg::BuildControls() {
  using dialog_units::Rect;
  method_group_ =
      Named(new QGroupBox(QStringLiteral("Address Configuration"), this), "methodGroup");
  method_group_->setGeometry(Rect(7, 7, 226, 58));
  dhcp_ = Named(new QRadioButton(QStringLiteral("Obtain IP address by &DHCP"), this), "dhcpRadio");
  dhcp_->setGeometry(Rect(16, 20, 208, 10));
  bootp_ =
      Named(new QRadioButton(QStringLiteral("Obtain IP address by &BOOTP"), this), "bootpRadio");
  bootp_->setGeometry(Rect(16, 34, 208, 10));
  static_ = Named(new QRadioButton(QStringLiteral("Use following S&tatic IP address"), this),
                  "staticRadio");
  static_->setGeometry(Rect(16, 48, 208, 10));
  auto* radios = new QButtonGroup(this);
  for (QRadioButton* radio : {dhcp_, bootp_, static_}) radios->addButton(radio);

  address_group_ = Named(new QGroupBox(QStringLiteral("IP Address"), this), "addressGroup");
  address_group_->setGeometry(Rect(7, 71, 226, 70));
  // The two reference members bind to the page's own pointer members, so the loop below fills
  // address_label_, address_ and the rest in place.
  struct Row {
    const char* text;
    const char* label_name;
    const char* edit_name;
    int top;
    QLabel*& label;
    IpAddressEdit*& edit;
  };
  for (const Row& row :
       {Row{"&IP Address:", "addressLabel", "addressEdit", 86, address_label_, address_},
        Row{"&Subnet Mask:", "maskLabel", "maskEdit", 104, mask_label_, mask_},
        Row{"&Gateway:", "gatewayLabel", "gatewayEdit", 122, gateway_label_, gateway_}}) {
    row.label = Named(new QLabel(QString::fromLatin1(row.text), this), row.label_name);
    row.label->setGeometry(Rect(16, row.top + 2, 70, 8));
    row.edit = Named(new IpAddressEdit(this), row.edit_name);
    row.edit->setGeometry(Rect(90, row.top, 100, 13));
    // The label's & mnemonic then moves the focus to its edit.
    row.label->setBuddy(row.edit);
  }
  // Created like the others, but never shown; its state is kept and has no effect.
  dhcp_box_ =
      Named(new QCheckBox(QStringLiteral("&Obtain an IP address via DHCP"), this), "dhcpBox");
  dhcp_box_->setGeometry(Rect(16, 146, 150, 10));
  dhcp_box_->hide();

  connect(dhcp_, &QRadioButton::clicked, this, &IpV4Dlg::OnDhcp);
  connect(bootp_, &QRadioButton::clicked, this, &IpV4Dlg::OnBootp);
  connect(static_, &QRadioButton::clicked, this, &IpV4Dlg::OnStatic);
  // Each edit writes its value into entries_ on every change, so entries_ is what LeaveCheck and
  // Entries see, whatever the edits show.
  connect(address_, &IpAddressEdit::FieldChanged, this,
          [this] { entries_.address = address_->Value(); });
  connect(mask_, &IpAddressEdit::FieldChanged, this, [this] { entries_.mask = mask_->Value(); });
  connect(gateway_, &IpAddressEdit::FieldChanged, this,
          [this] { entries_.gateway = gateway_->Value(); });
  connect(mask_, &IpAddressEdit::FocusEntered, this, &IpV4Dlg::OnMaskFocused);
}

// Whether mask and gateway belong to the form depends only on the configuration level the entries
// carry.
bool IpV4Dlg::FullIpv4Form() const {
  return HasFullIpv4Form(entries_.level);
}

void IpV4Dlg::Open(const Ipv4Entries& entries, bool firmware_k) {
  // The controls show the card's values as read, all-ones included, so that the checks refuse
  // them rather than write something else; only the exchange after a passed check normalises.
  entries_ = entries;
  dhcp_box_->setChecked(entries_.dhcp_box);
  // The BOOTP radio is usable only where the level and firmware_k allow it; it is still checked
  // below when the card's mode is BOOTP.
  bootp_->setEnabled(BootpOffered(entries_.level, firmware_k));
  const bool full = FullIpv4Form();
  // Any mode other than BOOTP or DHCP is shown and stored as static, so entries_.mode holds one of
  // the three from here on.
  switch (entries_.mode) {
    case ipv4_mode::kBootp:
      ShowMembers(true);
      SetAddressPartEnabled(true);
      SetEnabled({address_, mask_, gateway_}, false);
      bootp_->setChecked(true);
      break;
    case ipv4_mode::kDhcp:
      ShowMembers(full);
      SetAddressPartEnabled(true);
      // Without the full form the mask and gateway edits were not refreshed by ShowMembers(false),
      // so they and their labels are greyed as well.
      if (!full) SetEnabled({mask_, mask_label_, gateway_, gateway_label_}, false);
      // Only the controls: their labels and frame stay as they were.
      SetEnabled({address_, mask_, gateway_}, false);
      dhcp_->setChecked(true);
      break;
    default:
      entries_.mode = ipv4_mode::kStatic;
      ShowMembers(true);
      SetAddressPartEnabled(true);
      static_->setChecked(true);
      break;
  }
  // Kept as the edit shows it right after opening, which follows the mode: a static or BOOTP card
  // shows its stored address.
  opening_address_ = address_->Value();
}

Ipv4Entries IpV4Dlg::Entries() const {
  Ipv4Entries entries = entries_;
  entries.dhcp_box = dhcp_box_->isChecked();
  return entries;
}

// With all_three false only the address is written; the mask and gateway edits keep whatever text
// they already had.
void IpV4Dlg::ShowMembers(bool all_three) {
  address_->SetValue(entries_.address);
  if (!all_three) return;
  mask_->SetValue(entries_.mask);
  gateway_->SetValue(entries_.gateway);
}

void IpV4Dlg::SetAddressPartEnabled(bool enabled) {
  SetEnabled(
      {address_group_, address_label_, mask_label_, gateway_label_, address_, mask_, gateway_},
      enabled);
}

// Unlike Open's DHCP case, the whole address part goes grey, frame and labels included.
void IpV4Dlg::OnDhcp() {
  entries_.mode = ipv4_mode::kDhcp;
  dhcp_->setFocus();
  const bool full = FullIpv4Form();
  ShowMembers(full);
  SetAddressPartEnabled(false);
}

void IpV4Dlg::OnBootp() {
  entries_.mode = ipv4_mode::kBootp;
  bootp_->setFocus();
  ShowMembers(true);
  SetAddressPartEnabled(false);
}

// The address part is enabled before the focus moves, the reverse of the DHCP and BOOTP handlers.
void IpV4Dlg::OnStatic() {
  entries_.mode = ipv4_mode::kStatic;
  SetAddressPartEnabled(true);
  static_->setFocus();
  ShowMembers(true);
}

// A mask that reads 0.0.0.0 (blank included) becomes the usual one as the person enters it.
void IpV4Dlg::OnMaskFocused() {
  if (mask_->Text() == QStringLiteral("0.0.0.0")) mask_->SetValue(kDefaultMask);
}

// A passed check gives a false CheckResult; only then are mask and gateway normalised, so a
// refused page keeps the values as the person left them.
CheckResult IpV4Dlg::LeaveCheck() {
  CheckResult failure =
      Ipv4PageLeaveCheck(entries_.mode, entries_.address, entries_.mask, entries_.gateway);
  if (!failure) NormaliseIpv4Members(entries_.mask, entries_.gateway);
  return failure;
}

// The edit that shows a settings field; any field this page does not hold gives nullptr.
QWidget* IpV4Dlg::FieldWidget(SettingsField field) const {
  switch (field) {
    case SettingsField::kAddress:
      return address_;
    case SettingsField::kMask:
      return mask_;
    case SettingsField::kGateway:
      return gateway_;
    default:
      return nullptr;
  }
}

}  // namespace quillon
