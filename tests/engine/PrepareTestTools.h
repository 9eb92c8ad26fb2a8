// Small reports for the preparation tests: a report on paper of a chosen size
// in pixels without margins, bands that log where they print, a real SQLite
// query of numbered rows, and the texts of the pages the report produced.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "tests/engine/ControlTestTools.h"

class TPrepareHost {
public:
  explicit TPrepareHost(int pageWidth = 200, int pageHeight = 300)
      : form(new TControlTestForm(nullptr)) {
    form->SetName("Form1");
    report = new TRLReport(form.get());
    report->SetName("Report1");
    report->ShowProgress = false;
    SetPageSize(*report, pageWidth, pageHeight);
  }
  ~TPrepareHost() {
    form.reset();
    if (!dbFile_.empty())
      unlink(dbFile_.c_str());
  }

  static void SetPageSize(TRLCustomReport &r, int width, int height) {
    TRLMargins &m = *r.Margins();
    m.SetLeftMargin(0);
    m.SetTopMargin(0);
    m.SetRightMargin(0);
    m.SetBottomMargin(0);
    r.PageSetup()->SetPaperSize(fpCustom);
    r.PageSetup()->SetPaperWidth(width * 25.4 / 96);
    r.PageSetup()->SetPaperHeight(height * 25.4 / 96);
    r.AdjustBounds();
  }

  // Rows K = 1..n with G = the group of each row (a list, or K itself).
  TDataSource *Rows(int n, const std::vector<std::string> &groups = {}) {
    if (!conn_) {
      conn_ = new TZConnection(form.get());
      conn_->Protocol = "sqlite-3";
      dbFile_ = testing::TempDir() + "vlx_prepare_" + std::to_string(getpid()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)) + ".db";
      conn_->Database = dbFile_;
    }
    auto *query = new TZQuery(form.get());
    query->SetConnection(conn_);
    std::string sql;
    if (groups.empty()) {
      sql = "with recursive r(K) as (select 1 union all select K + 1 from r where K < " +
            std::to_string(n) + ") select K, 'Line ' || K as NAME, K as G, '' as H from r";
      if (n == 0)
        sql = "select 1 as K, 'x' as NAME, 1 as G, '' as H where 0";
    } else {
      for (size_t i = 0; i < groups.size(); ++i) {
        size_t bar = groups[i].find('|');
        std::string g = groups[i].substr(0, bar);
        std::string h = bar == std::string::npos ? "" : groups[i].substr(bar + 1);
        sql += (i ? " union all " : "") + std::string("select ") + std::to_string(i + 1) +
               " as K, 'Line " + std::to_string(i + 1) + "' as NAME, '" + g + "' as G, '" + h +
               "' as H";
      }
      sql = "select * from (" + sql + ") order by K";
    }
    query->SetSQLText(sql);
    auto *source = new TDataSource(form.get());
    source->SetDataSet(query);
    query->Open();
    return source;
  }

  // A band of the pager whose prints are logged as "Name" (or the record's K
  // for data bands: "Name" + K, "_" while completing).
  TRLBand *Band(TRLCustomPager *pager, TRLBandType type, int height, const std::string &name,
                TDataSource *source = nullptr) {
    TRLBand *band = NewBand(form.get(), pager, type, name);
    band->SetHeight(height);
    band->SetTop(nextTop_++ * 1000);
    auto *text = new TRLDBText(form.get());
    text->SetName(name + "Text");
    text->SetParent(band);
    if (source) {
      text->SetDataSource(source);
      text->SetDataField("K");
      text->SetText(name + "#");
    } else {
      text->SetText(name);
    }
    band->AfterPrint.Set("", [this, band, source](TObject *) {
      std::string entry = band->Name();
      if (band->Completing() || band->MustPrintBlank())
        entry = "_";
      else if (source && source->DataSet()->Active() && !source->DataSet()->Eof())
        entry += source->DataSet()->FindField("K")->AsString();
      Log[report->PageNumber()].push_back(entry);
    });
    return band;
  }

  TRLGroup *Group(TRLCustomPager *pager, const std::string &name) {
    auto *group = new TRLGroup(form.get());
    group->SetName(name);
    group->SetParent(pager);
    group->SetTop(nextTop_++ * 1000);
    return group;
  }

  // A sub-detail over source, placed after the pager's bands made so far.
  TRLSubDetail *SubDetail(TRLCustomPager *pager, const std::string &name, TDataSource *source) {
    auto *sub = new TRLSubDetail(form.get());
    sub->SetName(name);
    sub->SetParent(pager);
    sub->SetTop(nextTop_++ * 1000);
    sub->SetDataSource(source);
    return sub;
  }

  // The log as one line per page: "1: H T D1 D2 F".
  std::string LogText() const {
    std::string s;
    for (const auto &[page, entries] : Log) {
      s += (s.empty() ? "" : " / ") + std::to_string(page) + ":";
      for (const std::string &e : entries)
        s += " " + e;
    }
    return s;
  }

  // The texts of every page of the storage, as the writers read them.
  static std::vector<std::vector<std::string>> PageTexts(TRLGraphicStorage &pages) {
    std::vector<std::vector<std::string>> result;
    for (int i = 0; i < pages.PageCount(); ++i) {
      TRLGraphicSurface *page = pages.Pages(i);
      std::vector<std::string> texts;
      for (int j = 0; j < page->ObjectCount(); ++j)
        if (auto *t = dynamic_cast<TRLTextObject *>(page->Objects(j)))
          texts.push_back(t->DisplayText());
      result.push_back(texts);
    }
    return result;
  }

  TOwned<TControlTestForm> form;
  TRLReport *report = nullptr;
  std::map<int, std::vector<std::string>> Log;

private:
  TZConnection *conn_ = nullptr;
  std::string dbFile_;
  int nextTop_ = 0;
};
