// The band types a pager holds: its child bands keep the set as they join and
// leave it, and at design time writing the set adds a band for each type that
// joins and frees the first band of each type that leaves.
#include "engine/RLReport.h"
#include "pagemodel/RLUtils.h"

namespace {

TRLCustomPager *AsPager(TComponent *parent) { return ClassCast<TRLCustomPager>(parent); }

// Where a new band of the type sits in its pager.
TRLControlAlign NewBandAlign(const TRLCustomPager &pager, TRLBandType type) {
  if (ClassCast<TRLCustomReport>(&pager))
    return faTop;
  switch (type) {
  case btHeader:
  case btTitle:
  case btColumnHeader: return faTop;
  case btDetail: return faClient;
  default: return faBottom;
  }
}

} // namespace

// ---- the bands' side

TRLCustomBand::~TRLCustomBand() {
  if (TRLCustomPager *pager = AsPager(Parent()))
    pager->BandRemoved(*this);
}

void TRLCustomBand::SetParent(TComponent *parent) {
  TRLCustomPager *before = AsPager(Parent());
  TRLCustomBandSet::SetParent(parent);
  TRLCustomPager *after = AsPager(Parent());
  if (before == after)
    return;
  if (before)
    before->BandRemoved(*this);
  // A band being read has no type yet: it joins once it is loaded.
  if (after && !IsLoading())
    after->BandInserted(*this);
}

void TRLCustomBand::Loaded() {
  TRLCustomBandSet::Loaded();
  if (TRLCustomPager *pager = AsPager(Parent()))
    pager->BandInserted(*this);
}

// ---- the pager's side

void TRLCustomPager::BandInserted(const TRLCustomBand &band) {
  allowedBands_.Include(band.BandType());
}

void TRLCustomPager::BandRemoved(const TRLCustomBand &band) {
  if (ComponentState.Contains(csDestroying))
    return;
  // The type stays while another band of it is left.
  for (TComponent *child : RLReport::ChildrenOf(this)) {
    auto *other = ClassCast<TRLCustomBand>(child);
    if (other && other != &band && other->BandType() == band.BandType())
      return;
  }
  allowedBands_.Exclude(band.BandType());
}

void TRLCustomPager::SetAllowedBands(TRLAllowedBands value) {
  TRLAllowedBands joined = value - allowedBands_, left = allowedBands_ - value;
  allowedBands_ = value;
  if (!IsDesigning() || IsLoading())
    return;
  for (int i = 0; i < RLBandTypeCount; ++i) {
    auto type = static_cast<TRLBandType>(i);
    if (joined.Contains(type)) {
      // Owned like the pager's other controls; by the pager when it has no owner.
      auto *band = new TRLBand(Owner() ? Owner() : this);
      band->SetBandType(type);
      band->SetAlign(NewBandAlign(*this, type));
      band->SetHeight(20);
      band->SetName(RLUtils::NewComponentName(*band));
      band->SetParent(this);
    } else if (left.Contains(type)) {
      for (TComponent *child : RLReport::ChildrenOf(this)) {
        auto *band = ClassCast<TRLCustomBand>(child);
        if (band && band->BandType() == type) {
          band->Free();
          break;
        }
      }
    }
  }
}
