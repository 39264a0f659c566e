// Small 2D trees and windows for the model tests: plain Vorlan_2D levels
// with the class ids of the real ones, registered windows and root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/database_store.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"
#include "fake_variables.h"

namespace coretest {

// A level of the tree: the base class with a class id, name and key.
class Node : public Vorlan_2D {
 public:
  Node(std::uint16_t class_a, const char* name) {
    Class_A = class_a;
    Name_Set("%s", name);
  }
};

// Root → study → series → frames, `frames` per series, `series` per study.
struct Tree {
  Node* root = nullptr;
  std::vector<Node*> studies, series, frames;

  Tree(int study_nb, int series_nb, int frame_nb) {
    root = new Node(CLASS_2D_ROOT, "root");
    char name[64];
    for (int s = 0; s < study_nb; ++s) {
      std::snprintf(name, sizeof name, "st%d", s);
      auto* st = new Node(CLASS_2D_STUDY, name);
      EXPECT_EQ(root->Child_Add(st), 1);
      studies.push_back(st);
      for (int r = 0; r < series_nb; ++r) {
        std::snprintf(name, sizeof name, "st%d.se%d", s, r);
        auto* se = new Node(CLASS_2D_SERIES, name);
        EXPECT_EQ(st->Child_Add(se), 1);
        series.push_back(se);
        for (int f = 0; f < frame_nb; ++f) {
          std::snprintf(name, sizeof name, "st%d.se%d.f%d", s, r, f);
          auto* fr = new Node(CLASS_2D_FRAME, name);
          EXPECT_EQ(se->Child_Add(fr), 1);
          frames.push_back(fr);
        }
      }
    }
  }
  ~Tree() { delete root; }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

// The window module's variables with `count` windows (index = position),
// the 2D index counter, the time-out and the 2D root.
class Model_Env {
 public:
  explicit Model_Env(int count = 3) {
    for (int i = 0; i < count; ++i) {
      windows_.push_back(std::make_unique<Vorlan_Window>());
      windows_.back()->Class_B_Set(std::uint16_t(i));
      windows_.back()->State = 1;
      pt_[i] = windows_.back().get();
    }
    nb_ = count;
    vars_.Add("$WINDOW_PT", pt_);
    vars_.Add("$WINDOW_NB", &nb_);
    vars_.Add("$WINDOW_CUR", &cur_);
    Model_2D_Store() = Database_2D_Store{};
    vars_.Add("$DB_2D_INDEX", &index_);
    vars_.Add("$DB_2D_ROOT_PT", &root_);
    vars_.Add("$COMPUTER_TIMEOUT", &timeout_);
    Iterator_Create();
  }
  // The root and the node counter are the model's storage: left empty.
  ~Model_Env() { Model_2D_Store() = Database_2D_Store{}; }

  Vorlan_Window* Window(int i) { return pt_[i]; }
  void Set_Count(int n) { nb_ = n; }
  void Set_Current(Vorlan_Window* w) { cur_ = w; }
  void Set_Root(Vorlan_2D* root) { root_ = root; }
  std::uint32_t& Index() { return index_; }
  void Set_Timeout(std::uint32_t seconds) { timeout_ = seconds; }
  // Registers one more variable over the caller's storage.
  void Add_Variable(const char* name, void* storage) { vars_.Add(name, storage); }

 private:
  Fake_Variables vars_;
  std::vector<std::unique_ptr<Vorlan_Window>> windows_;
  Vorlan_Window* pt_[WINDOW_SLOTS] = {};
  std::int32_t nb_ = 0;
  Vorlan_Window* cur_ = nullptr;
  std::uint32_t& index_ = Model_2D_Store().index;
  Vorlan_2D*& root_ = Model_2D_Store().root;
  std::uint32_t timeout_ = 30;
};

}  // namespace coretest
