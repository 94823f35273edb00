// Root of the class tree: every class with data derives from CObject so that it can live
// in a CObList or a map of objects and be deleted through a base pointer.
#pragma once

class CObject {
  public:
    CObject() = default;
    virtual ~CObject() = default;

  protected:
    // Copying is allowed to derived classes that define it; a plain CObject is not a value.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
