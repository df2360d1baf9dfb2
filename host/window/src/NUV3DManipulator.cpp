#include "NUV3DManipulator.h"

#include <cstring>

#include "NUVRep.h"
#include "NUVViewer.h"

NUVImplementHostClass(NUVMove, NUVNotification);
NUVImplementHostClass(NUVActivate, NUVNotification);
NUVImplementHostClass(NUVEdit, NUVNotification);
NUVImplementHostClass(NUVGraphicElementIntersection, NUVBaseUnknown);
NUVImplementHostClass(NUVManipulator, NUVCommand);
NUVImplementHostClass(NUV3DManipulator, NUVManipulator);

NUVManipulator::NUVManipulator(NUVCommand* father, const NUVString& name)
    : NUVCommand(name, father),
      move_(new NUVMove()),
      activate_(new NUVActivate()),
      edit_(new NUVEdit()) {}

NUVManipulator::~NUVManipulator() {
  move_->Release();
  activate_->Release();
  edit_->Release();
  if (context_) context_->Release();
  if (endContext_) endContext_->Release();
}

NUV3DManipulator::NUV3DManipulator(NUVCommand* father, const NUVString& name, NUVRep* rep,
                                   int style1, int style2)
    : NUVManipulator(father, name), rep_(rep), styles_{style1, style2} {
  if (rep_) rep_->AddRef();
  context_ = new NUVContext(nullptr);
  endContext_ = new NUVEndContext(nullptr);
}

NUV3DManipulator::~NUV3DManipulator() {
  if (rep_) rep_->Release();
}

NUVRep* NUV3DManipulator::GetRep() const {
  return rep_;
}

void NUV3DManipulator::PointerMove(const NUVMathPoint& point) {
  hasPoint_ = true, point_ = point;
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(move_->IsA(), move_);
}

void NUV3DManipulator::PointerClick(const NUVMathPoint& point) {
  hasPoint_ = true, point_ = point;
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(activate_->IsA(), activate_);
}

void NUV3DManipulator::DoubleClick() {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(edit_->IsA(), edit_);
}

void NUV3DManipulator::OpenContext(NUVDlgContextualMenu* menu) {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  context_->Release();
  context_ = new NUVContext(menu);
  GetCallbackManager()->DispatchCallbacks(context_->IsA(), context_);
}

void NUV3DManipulator::EndContext() {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  endContext_->Release();
  endContext_ = new NUVEndContext(context_->GetContextualMenu());
  GetCallbackManager()->DispatchCallbacks(endContext_->IsA(), endContext_);
}

HRESULT NUV3DManipulator::PointerAt(NUVViewer* viewer, double x, double y, int click) {
  if (!viewer || !rep_) return E_FAIL;
  std::unique_ptr<NUVPickPath> pick = viewer->PickAt(NUVMathPoint2D(x, y));
  if (!pick) return S_FALSE;
  bool through = false;
  for (int i = 0; i < pick->GetSize(); ++i)
    if (pick->GetRep(i) == rep_) through = true;
  NUVMathPoint p;
  if (!through || !pick->GetGlobalIntersection(p)) return S_FALSE;
  NUVMathVector n;
  if (pick->GetGlobalNormal(n)) normal_ = n;
  if (click)
    PointerClick(p);
  else
    PointerMove(p);
  return S_OK;
}

NUVBaseUnknown* NUV3DManipulator::SendCommandSpecificObject(const char* className,
                                                            NUVNotification* notification) {
  if (!className || std::strcmp(className, "NUVGraphicElementIntersection") != 0) return nullptr;
  if (!hasPoint_ || (notification != move_ && notification != activate_)) return nullptr;
  return new NUVGraphicElementIntersection(point_, normal_);
}
