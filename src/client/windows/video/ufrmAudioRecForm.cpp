/*
 * Records one user's coded sound into an .aac file. StartRecord names the file, restarts the
 * recorder and raises FRecording under FRecCS; WriteAudio passes data on only while that flag is
 * up, under the same lock. B_StopClick ends the recording and the clock, tells the owner through
 * FOnClose and hides the window.
 */
#include "ufrmAudioRecForm.h"

#include "loop.h"
#include "path.h"
#include "uAudioRecFormSkinMng.h"
#include "uDialogPlace.h"
#include "uPollex3_Intf.h"
#include "vg_objects.h"
#include "window.h"

TfrmAudioRecForm::TfrmAudioRecForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin = std::make_unique<TAudioRecFormSkinMng>(nullptr);
  FSkin->LoadAudioRecSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  FClock.SetLabel(FSkin->L_Time);
  FSkin->B_Stop->OnClick = [this](TvgObject*) { B_StopClick(); };
  FRec = recwin::NewRecorder();
}

// The clock stops first because its tick writes into a label of the skin, which is freed below.
TfrmAudioRecForm::~TfrmAudioRecForm() {
  FClock.Stop();
  StopRecord();
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmAudioRecForm::SetOnClose(TRecCloseEvent Code, void* Owner) {
  FOnClose = Code;
  FOnCloseOwner = Owner;
}

void TfrmAudioRecForm::StartRecord(Cardinal UserID) {
  const Utf8String folder = recwin::RecordFolder("AudioRec");
  {
    std::lock_guard lock(FRecCS);
    FUserID = UserID;
    FFile = recfiles::RecordBase(folder, plat::NowParts(), UserID, {".aac"}) + ".aac";
    recwin::Restart(FRec.get(), FFile);
    FRecording = true;
  }
  FClock.Start();
}

void TfrmAudioRecForm::StopRecord() {
  std::lock_guard lock(FRecCS);
  // A stop with nothing running, such as the destructor's after B_StopClick, does nothing.
  if (!FRecording) return;
  FRecording = false;
  if (FRec) FRec->Stop();
}

void TfrmAudioRecForm::WriteAudio(const void* Buf, Integer Len) {
  if (!Buf || Len <= 0) return;
  std::lock_guard lock(FRecCS);
  if (FRecording && FRec) FRec->Write(Buf, Len);
}

void TfrmAudioRecForm::B_StopClick() {
  StopRecord();
  FClock.Stop();
  if (FOnClose) FOnClose(FOnCloseOwner);
  Hide();
}
