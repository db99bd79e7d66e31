#pragma once

#include <QComboBox>
#include <QStringList>

// A combo box's entries in order, for comparing whole lists.
inline QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
