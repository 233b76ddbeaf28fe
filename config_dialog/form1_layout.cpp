/* form1_layout.cpp - the settings dialog as laid out: the form, then one table row per
 * control with its kind, parent, place, size, caption and tab order, in pixels at 96 pixels
 * per inch, made by one loop. */
#include "form1.h"

TForm1 *Form1;

/* Makes a control of class T inside parent and stores it in the form's field; returns it.
 * Raises std::bad_alloc when memory runs out. */
template <class T, T *TForm1::*field>
static TControl *MakeControl(TForm1 *form, TWinControl *parent)
{
    T *control = new T(parent);
    form->*field = control;
    return control;
}

/* CONTROL(kind, field): the row's control, of class kind, kept in the form's field. */
#define CONTROL(kind, field) MakeControl<kind, &TForm1::field>
#define ON_FORM nullptr /* the control stands on the form itself, not in a group box */

/* One control of the layout. */
struct ControlRow {
    TControl *(*make)(TForm1 *form, TWinControl *parent); /* CONTROL(kind, field) */
    TGroupBox *TForm1::*parent;                           /* its group box, or ON_FORM */
    int left, top, width, height;                         /* in the parent's client area */
    const char *text;                                     /* caption, or an edit's text */
    int tabOrder;                                         /* within the parent; labels none */
};

/* The controls in the order they are made, which is the order of the form's fields; a
 * group box comes before the controls inside it. Labels size themselves to their text. */
static const ControlRow kControls[] = {
    {CONTROL(TButton, Button1), ON_FORM, 296, 8, 81, 25, "&OK", 3},
    {CONTROL(TGroupBox, GroupBox1), ON_FORM, 8, 64, 369, 89, " &Default Pages List ", 0},
    {CONTROL(TLabel, Label1), ON_FORM, 8, 8, 32, 13, "Label1", FORMS_NO_TAB},
    {CONTROL(TLabel, Label2), ON_FORM, 8, 24, 32, 13, "Label2", FORMS_NO_TAB},
    {CONTROL(TLabel, Label3), ON_FORM, 8, 40, 32, 13, "Label3", FORMS_NO_TAB},
    {CONTROL(TLabel, Label4), &TForm1::GroupBox1, 16, 48, 296, 13,
     "Enter a list of default pages IIS should look for separated by \";\"", FORMS_NO_TAB},
    {CONTROL(TLabel, Label5), &TForm1::GroupBox1, 16, 64, 245, 13,
     "Exaple: default.htm;default.html;index.htm;index.html", FORMS_NO_TAB},
    {CONTROL(TEdit, Edit2), &TForm1::GroupBox1, 16, 20, 337, 21, "Edit2", 0},
    {CONTROL(TGroupBox, GroupBox2), ON_FORM, 8, 256, 369, 89, " &Log File Name ", 2},
    {CONTROL(TEdit, Edit1), &TForm1::GroupBox2, 16, 20, 337, 21, "Edit1", 0},
    {CONTROL(TLabel, Label6), &TForm1::GroupBox2, 16, 48, 197, 13,
     "Enter a log file name such as c:\\velmorin.log", FORMS_NO_TAB},
    {CONTROL(TLabel, Label7), &TForm1::GroupBox2, 16, 64, 213, 13,
     "No log file will be created if this entry is blank.", FORMS_NO_TAB},
    {CONTROL(TGroupBox, GroupBox3), ON_FORM, 8, 160, 369, 89, " Default &Page ", 1},
    {CONTROL(TEdit, Edit3), &TForm1::GroupBox3, 16, 16, 337, 21, "Edit3", 0},
    {CONTROL(TLabel, Label8), &TForm1::GroupBox3, 16, 48, 338, 13,
     "This page will be used if none of the pages in default pages list is found.", FORMS_NO_TAB},
    {CONTROL(TLabel, Label9), &TForm1::GroupBox3, 16, 64, 336, 13,
     "This should contain the physical path to a file such as c:\\NotFound.htm", FORMS_NO_TAB},
    {CONTROL(TButton, Button2), ON_FORM, 296, 35, 81, 25, "&Cancel", 4},
};

TForm1::TForm1() : TForm("TForm1")
{
    SetCaption("Form1");
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(198, 119, 0, 0); /* design position; the size follows from the client size */
    SetClientSize(386, 354);
    FontName = "MS Sans Serif";
    FontSize = 8;
    OnCreate = [this](TObject *sender) { FormCreate(sender); };

    for (const ControlRow &row : kControls) {
        TWinControl *parent = row.parent ? static_cast<TWinControl *>(this->*row.parent) : this;
        TControl *control = row.make(this, parent);
        control->SetBounds(row.left, row.top, row.width, row.height);
        control->SetCaption(row.text);
        control->SetTabOrder(row.tabOrder);
    }

    /* What only the buttons have: OK is the default button, and the clicks' handlers. */
    Button1->Default = true;
    Button1->OnClick = [this](TObject *sender) { Button1Click(sender); };
    Button2->OnClick = [this](TObject *sender) { Button2Click(sender); };
}
