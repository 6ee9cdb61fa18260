// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/Game.h"
#include "recording/GameRecorder.h"
#include "toolkit/Toolkit.h"

#include <QRect>
#include <memory>

namespace bravikon {

class GameAccess;
class TForm2;
class TForm3;
class TForm4;

// The main window: the whole game screen over the 800 x 600 artwork, and the game's handlers,
// which ask the game model what happens and show it. The lifelines' handlers live in lifelines/.
class TForm1 : public TForm {
public:
    TForm1();
    // A game still being played when the window goes is left unfinished.
    ~TForm1() override;

    // Where the window is placed before it is maximised: left, top and the client area's size.
    static constexpr QRect RestoredBounds{2, 163, 804, 561};

    // The other windows, set by the program block once all four exist.
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;

    // The rules and the one game in progress; its signals report what is played.
    game::Game Game;
    // Makes a record of every game and hands it to the results journal the program installed.
    recording::GameRecorder Recorder{Game};
    // The answer button clicked last, 1..4.
    int ChosenAnswer = 0;

    TImage* Image1;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    TMemo* Memo1;
    TListBox* ListBox1;
    TListBox* ListBox2;
    TListBox* ListBox3;
    TListBox* ListBox4;
    TListBox* ListBox5;
    TLabel* Label2;
    TLabel* Label1;
    TImage* Image2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* label5;
    TButton* Button1;
    TButton* Button2;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TComboBox* ComboBox1;
    TLabel* Label9;
    TLabel* Label10;

    // Event handlers.
    void SpeedButton1Click(TObject* Sender);
    void FormShow(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void Label2Click(TObject* Sender);
    void Label3Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Label1Click(TObject* Sender);
    void Label4Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Label6Click(TObject* Sender);
    void Label7Click(TObject* Sender);
    void Label8Click(TObject* Sender);
    void Label10Click(TObject* Sender);
    // The keys: each clicks the control it stands for, so it does what a click there would do, and
    // nothing when a click would do nothing. The arrows move the focus between the answers.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);

    void CheckAnswer();
    void UseFiftyFifty();

private:
    // Tab stops, the names a screen reader reads, its announcements, the focus as the game goes.
    std::unique_ptr<GameAccess> m_access;
};

} // namespace bravikon
