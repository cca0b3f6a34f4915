/*
 * Builds a captioned group with a read-only folder edit, a folder-icon button beside it and a
 * ticked subfolder check box, and returns pointers to all four so the caller can wire them up. The
 * group box is created without a parent, so the caller must place it; the other three end up
 * inside it.
 */
#include "catalog/ui/FolderChoice.h"

#include "shell/ui/QtText.h"
#include "shell/ui/WidgetNames.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan::ui {

FolderChoice MakeFolderChoice(const QString& caption, int editWidth)
{
    FolderChoice c;
    c.GroupBox1 = Named(new QGroupBox(caption), "GroupBox1");
    c.Edit15 = Named(new QLineEdit, "Edit15");
    // Read-only: the user cannot type a path here, so its text changes only when code sets it.
    c.Edit15->setReadOnly(true);
    c.Edit15->setMinimumWidth(editWidth);
    c.SpeedButton5 = Named(new QToolButton, "SpeedButton5");
    c.SpeedButton5->setIcon(c.GroupBox1->style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(c.Edit15);
    folderRow->addWidget(c.SpeedButton5);
    auto* group = new QVBoxLayout(c.GroupBox1);
    group->addLayout(folderRow);
    c.CheckBox1 = MakeCheckBox("Včetně podadresářů", "CheckBox1", true, c.GroupBox1);
    group->addWidget(c.CheckBox1);
    return c;
}

} // namespace korvan::ui
