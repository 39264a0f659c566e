// Vorlan: the base record of every data-model object (1D curves, the 2D tree,
// 3D geometry, files, buffers, user points, image windows), and the
// pointer-and-magic checks every model method starts with.
//
// No virtual operations: the polymorphic families put their table of virtual
// operations first and this record after it; the others start with it.
// Objects are built on worker threads too (buffers above all), so the UID
// counter is atomic; everything else is guarded by the owner's locks.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/model/class_ids.h"

class Vorlan {
 public:
  // [any thread] Magic and ids 0, no name, no title, the next UID (1 for the
  // first object of the process).
  Vorlan();
  // [owner's thread] Frees name and title.
  ~Vorlan();
  // [owner's thread] Copy the whole base record, UID included; name and
  // title are copied (each object owns its own strings).
  Vorlan(const Vorlan& other);
  Vorlan& operator=(const Vorlan& other);

  std::uint16_t Class_Magic_Get() const { return Class_Magic; }
  void Class_Magic_Set(std::uint16_t value) { Class_Magic = value; }
  std::uint16_t Class_A_Get() const { return Class_A; }
  void Class_A_Set(std::uint16_t value) { Class_A = value; }
  std::uint16_t Class_B_Get() const { return Class_B; }
  void Class_B_Set(std::uint16_t value) { Class_B = value; }
  // [owner's thread] Trace at level 19 when Flag_Trace is 9 or more.
  std::uint16_t Class_User_Get() const;
  void Class_User_Set(std::uint16_t value);
  // [any thread] The object's UID.
  std::uint32_t UID_Get() const { return UID; }

  // [owner's thread] The name, or "no name"; owned by the object, valid until
  // the next Name_Set or the object's end. Never NULL.
  const char* Name_Get() const;
  // [owner's thread] The title, or "no title"; as Name_Get.
  const char* Title_Get() const;

  // [owner's thread] Replaces the name with the formatted text (cut to 1,023
  // bytes), bytes unfit for file names turned into '_'. The old name is freed
  // only after formatting, so it may be an argument. 1 on success; 0 (and no
  // name) when the format fails or memory runs out.
  int Name_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [owner's thread] The same for the title.
  int Title_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));

 protected:
  // Name_Set with the arguments as a list, for a family that must know when
  // the name changes.
  int Name_Set_List(const char* format, va_list args);
  std::uint16_t Class_Magic = 0;
  std::uint16_t Class_A = 0;
  std::uint16_t Class_B = 0;
  std::uint16_t Class_User = 0;
  std::uint32_t UID = 0;
  char* Name = nullptr;
  char* Title = nullptr;
};

// Families of the pointer-and-magic checks, each with its warning texts.
enum class Vorlan_Family {
  Object_1D,
  Data_1D,
  File_1D,
  File_2D,
  File_3D,
  Object_2D,
  Frame,  // frames and the GPU volume object
  Object_3D,
  Geom_3D,
  Buffer,
  Point,
  Window,
};

// [any thread] The magic the family's objects carry.
std::uint16_t Vorlan_Family_Magic(Vorlan_Family family);

// [any thread] The check a model method starts with: a NULL object warns
// (level 2) "Invalid ... pointer in %s" and answers 0, and the method must
// not touch it; a magic of another family warns "Invalid ... structure in %s"
// and answers 1 (the method carries on). Each warning is followed by
// "file:%s line:%d" with `file` and `line`. `method` is the qualified name.
int Vorlan_Check(const Vorlan* object, Vorlan_Family family, const char* method, const char* file, int line);

// [any thread] Vorlan_Check, then, for class-specific methods, a Class_A other
// than `class_a` warns with the family's class-id text (1D data, frames,
// geometries; other families have none and only the first two checks run).
int Vorlan_Check_Class(const Vorlan* object, Vorlan_Family family, std::uint16_t class_a, const char* method,
                       const char* file, int line);

#define VORLAN_CHECK(object, family, method) Vorlan_Check((object), (family), (method), __FILE__, __LINE__)
#define VORLAN_CHECK_CLASS(object, family, class_a, method) \
  Vorlan_Check_Class((object), (family), (class_a), (method), __FILE__, __LINE__)
