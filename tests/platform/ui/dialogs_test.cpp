/*
 * Installs a scripted dialog backend in place of the default one, so that calls through Dialogs()
 * take queued answers in order and are recorded for inspection. Once the queue is empty, an input
 * dialog cancels and a question is answered no.
 */
#include "dialogs.h"

#include <gtest/gtest.h>

TEST(Dialogs, HeadlessBackendAnswersFromItsScriptThenCancels) {
  plat::HeadlessDialogs d;
  plat::SetDialogBackend(&d);
  d.QueueOk(u"typed");
  const auto ok = plat::Dialogs().ShowInput({plat::InputDialogKind::Memo, u"C", u"P", u"T"});
  EXPECT_EQ(ok.ModalResult, plat::kModalOk);
  EXPECT_EQ(ok.Text, u"typed");
  const auto none = plat::Dialogs().ShowInput({plat::InputDialogKind::Line, u"C2", u"P2", u"T2"});
  EXPECT_EQ(none.ModalResult, plat::kModalCancel);
  ASSERT_EQ(d.Requests().size(), 2u);
  EXPECT_EQ(d.Requests()[0].Kind, plat::InputDialogKind::Memo);
  EXPECT_EQ(d.Requests()[1].Caption, u"C2");
  // The backend is held by pointer to a local object, so the default is put back before d goes out
  // of scope.
  plat::SetDialogBackend(nullptr);
  EXPECT_EQ(&plat::Dialogs(), &plat::HeadlessDialogBackend());
}

TEST(Dialogs, HeadlessQuestionsTakeScriptedAnswersThenSayNo) {
  plat::HeadlessDialogs d;
  plat::SetDialogBackend(&d);
  d.QueueYes();
  d.QueueNo();
  EXPECT_TRUE(plat::Dialogs().AskYesNo({u"提示", u"first"}));
  EXPECT_FALSE(plat::Dialogs().AskYesNo({u"提示", u"second"}));
  EXPECT_FALSE(plat::Dialogs().AskYesNo({u"提示", u"unscripted"}));
  ASSERT_EQ(d.Questions().size(), 3u);
  EXPECT_EQ(d.Questions()[0].Caption, u"提示");
  EXPECT_EQ(d.Questions()[2].Text, u"unscripted");
  // Reset also drops the recorded questions.
  d.Reset();
  EXPECT_TRUE(d.Questions().empty());
  plat::SetDialogBackend(nullptr);
}
