#pragma once
#include <exception>
#include <list>

// The live messaging objects of one kind, oldest first, as the face pointers the host holds.
// The library owns every object in it.
template <class Face> class ObjectRegistry {
  public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // false when the list cannot grow; nothing is thrown to the host.
    bool Add(Face* object) {
        try {
            objects_.push_back(object);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Erases every entry equal to object; true when there was one. The pointer is only
    // compared, never followed, so any value is safe.
    bool RemoveAll(Face* object) {
        const size_t before = objects_.size();
        objects_.remove(object);
        return objects_.size() != before;
    }

    // The pointer is only compared, never followed.
    bool Contains(const Face* object) const {
        for (const Face* entry : objects_)
            if (entry == object)
                return true;
        return false;
    }

    // Hands every entry to tearDown in creation order, then empties the list.
    template <class TearDown> void TearDownAll(TearDown tearDown) {
        for (Face* object : objects_)
            tearDown(object);
        objects_.clear();
    }

    const std::list<Face*>& Objects() const { return objects_; }

  private:
    std::list<Face*> objects_;
};
