#pragma once

namespace kestrova::platform {

// The forms reach each other through their global references (MainForm, PlayControl,
// ListControl, the dialogs), each declared beside its form and null while that form does not
// exist. Each form holds one FormReference, which clears the reference when the form goes,
// however it was made (start-up, a dialog made per press, a test), so a call or a posted answer
// after that finds null rather than a destroyed form.
template <class Form>
class FormReference {
public:
    FormReference(Form*& reference, const Form* form) : reference_(reference), form_(form) {}
    ~FormReference() {
        if (reference_ == form_) reference_ = nullptr;
    }
    FormReference(const FormReference&) = delete;
    FormReference& operator=(const FormReference&) = delete;

private:
    Form*& reference_;
    const Form* form_;
};

}  // namespace kestrova::platform
