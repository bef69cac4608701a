#include "wizard/WizardForm.h"

#include <QLineEdit>
#include <QRadioButton>

// The item editor: the site tabs and the action button.

void Twizzard::setTabLookupMode(int tab, bool lookup)
{
    const TabFields fields = fieldsOf(tab);
    QLineEdit *page = tab == Stage6Tab ? Stage6 : tab == PodnixTab ? podnix : joox;
    QRadioButton *manualButton = tab == Stage6Tab ? RadioButton2 : tab == PodnixTab ? RadioButton3 : RadioButton5;
    QRadioButton *lookupButton = tab == Stage6Tab ? RadioButton1 : tab == PodnixTab ? RadioButton4 : RadioButton6;
    fields.title->setEnabled(!lookup);
    fields.thumbnail->setEnabled(!lookup);
    fields.address->setEnabled(!lookup);
    page->setEnabled(lookup);
    (lookup ? lookupButton : manualButton)->setChecked(true);
}

void Twizzard::editItem(int) {}
void Twizzard::SpeedButton4Click() {}
void Twizzard::Button2Click() {}
void Twizzard::clearItemFields() {}
void Twizzard::RadioButton1Click() { setTabLookupMode(Stage6Tab, true); }
void Twizzard::RadioButton2Click() { setTabLookupMode(Stage6Tab, false); }
void Twizzard::RadioButton3Click() { setTabLookupMode(PodnixTab, false); }
void Twizzard::RadioButton4Click() { setTabLookupMode(PodnixTab, true); }
void Twizzard::RadioButton5Click() { setTabLookupMode(JooxTab, false); }
void Twizzard::RadioButton6Click() { setTabLookupMode(JooxTab, true); }
void Twizzard::addFromSelectedTab() {}
void Twizzard::changeFromSelectedTab(int) {}
