// The shared part of the record classes: attach, sticky error, query handle.
#include <type_traits>

#include "instlnch.h"

// If the attach fails, its status stays in Err and pData stays null, which the later operations
// test before touching the buffer.
template <class TTable, class TMain>
CommonRecordStuff<TTable, TMain>::CommonRecordStuff() : Err(0), pHandle(nullptr), pData(nullptr) {
    if (SetErr(this->SetPartitionMain(nullptr)) == 0) {
        pData = static_cast<TMain*>(this->GetData());
    }
}

template <class TTable, class TMain>
CommonRecordStuff<TTable, TMain>::~CommonRecordStuff() {
    if (pHandle != nullptr) {
        pHandle->DestroyHndl();
        pHandle = nullptr;
    }
}

// Keeps the first failure but returns the status just passed in, so each caller judges its own
// call. With Err at 5, SetErr(0) returns 0 and Err stays 5.
template <class TTable, class TMain>
LONG CommonRecordStuff<TTable, TMain>::SetErr(LONG status) {
    if (Err == 0) {
        Err = status;
    }
    return status;
}

template <class TTable, class TMain>
void CommonRecordStuff<TTable, TMain>::crsQuery(int key, int sort) {
    // One object holds one open query, so the previous handle is destroyed before a new one is
    // made.
    if (pHandle != nullptr) {
        pHandle->DestroyHndl();
        pHandle = nullptr;
    }
    if (pData == nullptr) {
        return;
    }
    CNmDbHndl* handle;
    // SetReadBy takes two arguments for this table and three for the others; if constexpr compiles
    // only the call that fits.
    if constexpr (std::is_same_v<TTable, CNmDb2NObjSubType>) {
        handle = this->SetReadBy(key, sort);
    } else {
        handle = this->SetReadBy(key, sort, 0xFFFFFFFFu);
    }
    if (handle == nullptr) {
        SetErr(ERR_MEMORY_ALLOCATION);
        return;
    }
    // A query that did not start has nothing to read; dropping its handle makes the
    // following IteratorGet end at once.
    if (SetErr(handle->GetStatus()) != 0) {
        handle->DestroyHndl();
        return;
    }
    pHandle = handle;
}

// Reads one row and copies it to the members. The end of the rows also gives 0 but is not recorded
// as an error, so callers check Err after a loop.
template <class TTable, class TMain>
int CommonRecordStuff<TTable, TMain>::crsGet() {
    if (pHandle == nullptr) {
        return 0;
    }
    LONG status = this->Read(pHandle);
    if (status == 0) {
        GetDataFromBuf();
        return 1;
    }
    if (status != NMDB_NO_MORE_ROWS) {
        SetErr(status);
    }
    return 0;
}

template <class TTable, class TMain>
int CommonRecordStuff<TTable, TMain>::crsModify(int key) {
    if (pData == nullptr) {
        return 0;
    }
    // The whole row is filled from the members, key field included, so the members decide which
    // row is selected.
    PutDataInBuf();
    return SetErr(this->ModifyUsing(key)) == 0 ? 1 : 0;
}

template <class TTable, class TMain>
int CommonRecordStuff<TTable, TMain>::crsAdd(bool assignId) {
    if (pData == nullptr) {
        return 0;
    }
    PutDataInBuf();
    LONG status = assignId ? this->AddNext() : this->Add();
    return SetErr(status) == 0 ? 1 : 0;
}

// Returns nothing; a failed delete shows only in Err.
template <class TTable, class TMain>
void CommonRecordStuff<TTable, TMain>::crsDelete(int key) {
    if (pData == nullptr) {
        return;
    }
    SetErr(this->DeleteUsing(key));
}

// The member definitions live in this source file, so each table used elsewhere needs its explicit
// instantiation here.
template class CommonRecordStuff<CNmDb2Application, SNmDbApplicationMain>;
template class CommonRecordStuff<CNmDb2ApplicationGroup, SNmDbApplicationGroupMain>;
template class CommonRecordStuff<CNmDb2ApplicationType, SNmDbApplicationTypeMain>;
template class CommonRecordStuff<CNmDb2ApplicationObject, SNmDbApplicationObjectMain>;
template class CommonRecordStuff<CNmDb2NObjSubType, SNmDbNObjSubTypeMain>;
