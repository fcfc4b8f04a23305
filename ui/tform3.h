// The about box: the program icon, its title and the credit.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TForm3 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    // Parts, named as the box's designer named them.
    QPushButton *Button1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label4 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Button1Click();
};
