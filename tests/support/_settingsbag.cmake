qel_add_python_test(test_settingsbag SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_settingsbag.py
                    DEPENDS _settingsbag)
